/*
 * Implements component ownership and two-way free notification, the font description, the control
 * base bound to one Qt widget, and windowed controls that hold children and lay out aligned ones.
 * A component joins its owner's list when constructed and leaves it when destroyed. Free runs
 * BeforeDestruction first; the destructor then destroys owned components last-first and notifies
 * every linked component. A control keeps its properties in its own fields and copies them into
 * FWidget through the Apply methods, which do nothing while there is no widget; AttachPeer applies
 * them all at once. TWinControl keeps its children in FControls, and Realign places those with an
 * Align.
 */
#include "platform/vcl/controls.h"

#include "platform/vcl/peers.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace vcl {

TObject::~TObject() = default;

// ---- TComponent ----

TComponent::TComponent(TComponent* AOwner) {
    // The owner records this component and hears opInsert, which its base Notification passes on
    // to its other owned components.
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Set first, so the state shows destruction even when the object is deleted without Free.
    FComponentState |= csDestroying;
    // Owned components go before the links are told and before this component leaves its owner.
    DestroyComponents();
    // Tell everyone who asked; they drop their references to us.
    while (!FFreeNotifies.empty()) {
        // Each link is popped before the call, so it is handled once. The other side's reverse
        // link is dropped first, which leaves nothing for its RemoveFreeNotification to find.
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        other->RemoveNotifyLink(this);
        other->Notification(this, opRemove);
    }
    if (FOwner)
        FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int index) const {
    // std::vector::at throws std::out_of_range for an index outside 0..ComponentCount()-1.
    return FComponents.at(static_cast<std::size_t>(index));
}

void TComponent::InsertComponent(TComponent* AComponent) {
    AComponent->FOwner = this;
    FComponents.push_back(AComponent);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    // A component not in the list is ignored, and no notification is sent.
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it == FComponents.end())
        return;
    FComponents.erase(it);
    AComponent->FOwner = nullptr;
    Notification(AComponent, opRemove);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // Dropping the link on removal means a destroyed component is never named in a later
    // notification.
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // Owned components hear of their siblings' arrival and departure too.
    const std::vector<TComponent*> owned = FComponents;
    // The loop works on a copy because a sibling's handler may change FComponents; the find skips
    // any sibling removed meanwhile. The subject itself is skipped.
    for (TComponent* c : owned)
        if (c != AComponent &&
            std::find(FComponents.begin(), FComponents.end(), c) != FComponents.end())
            c->Notification(AComponent, Operation);
}

void TComponent::FreeNotification(TComponent* AComponent) {
    // Null and self are ignored. The link is stored on both sides, each at most once, so either
    // side's destruction tells the other.
    if (!AComponent || AComponent == this)
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    RemoveNotifyLink(AComponent);
    if (AComponent)
        AComponent->RemoveNotifyLink(this);
}

void TComponent::RemoveNotifyLink(TComponent* AComponent) {
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                        FFreeNotifies.end());
}

void TComponent::BeforeDestruction() {
    FComponentState |= csDestroying;
    FBeforeDestructionDone = true;
}

void TComponent::Free(TComponent* component) {
    if (!component)
        return;
    // BeforeDestruction runs exactly once, even when the caller already ran it.
    if (!component->FBeforeDestructionDone)
        component->BeforeDestruction();
    delete component;
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        Free(last); // its destructor removes it from FComponents
        // This covers a component whose destructor left it in the list, so the loop always ends.
        // On an empty list it does nothing, which makes a second call harmless.
        if (!FComponents.empty() && FComponents.back() == last)
            FComponents.pop_back();
    }
}

// ---- TFont ----

void TFont::SetName(const std::string& value) {
    if (FName == value)
        return;
    FName = value;
    Changed();
}

void TFont::SetHeight(int value) {
    if (FHeight == value)
        return;
    FHeight = value;
    Changed();
}

// Rounds to the nearest point. Example: Height -11 gives (792 + 48) / 96 = 8; Height -16 gives
// 1200 / 96 = 12, truncated from 12.5.
int TFont::Size() const {
    // Points at 96 pixels per inch, rounded as the platform does (MulDiv).
    return (-FHeight * 72 + (FHeight < 0 ? 48 : -48)) / 96;
}

void TFont::SetSize(int points) {
    // Stores a negative pixel height. Example: 8 points gives -(804) / 72 = -11, which Size maps
    // back to 8; 12 points gives -1188 / 72 = -16.
    SetHeight(-(points * 96 + 36) / 72);
}

void TFont::SetColor(TColor value) {
    if (FColor == value)
        return;
    FColor = value;
    Changed();
}

void TFont::SetStyle(TFontStyles value) {
    if (FStyle == value)
        return;
    FStyle = value;
    Changed();
}

void TFont::Assign(const TFont& source) {
    // Copying an equal font raises no OnChange, and a real copy raises exactly one.
    if (*this == source)
        return;
    FName = source.FName;
    FHeight = source.FHeight;
    FColor = source.FColor;
    FStyle = source.FStyle;
    Changed();
}

bool TFont::operator==(const TFont& other) const {
    return FName == other.FName && FHeight == other.FHeight && FColor == other.FColor &&
           FStyle == other.FStyle;
}

void TFont::Changed() {
    if (OnChange)
        OnChange();
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    // The Qt application must exist before any control creates its widget.
    detail::EnsureQtApplication();
    // Every font change reaches the widget and the children through FontChanged.
    FFont.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
    if (FParent)
        FParent->RemoveControl(this);
    FParent = nullptr;
    // Event forwarding from the widget is cut before it is deleted, so nothing reaches the
    // half-destroyed control.
    if (FWidget)
        for (auto* events : FWidget->findChildren<detail::PeerEvents*>())
            events->Detach();
    delete FWidget;
    FWidget = nullptr;
}

void TControl::BeforeDestruction() {
    // No more events from the peer once destruction starts.
    if (FWidget) {
        for (auto* events : FWidget->findChildren<detail::PeerEvents*>())
            events->Detach();
    }
    TComponent::BeforeDestruction();
}

void TControl::AttachPeer(QWidget* widget) {
    FWidget = widget;
    // Closing the widget must not delete it, because the control deletes it.
    FWidget->setAttribute(Qt::WA_DeleteOnClose, false);
    // Events are forwarded only when the widget has no forwarder yet, so they are not sent twice.
    if (!detail::PeerEvents::Of(widget))
        detail::ForwardEvents(this, widget);
    ApplyBounds();
    ApplyFont();
    ApplyColor();
    ApplyCaption();
    FWidget->setEnabled(FEnabled);
    ApplyVisible();
}

void TControl::ApplyBounds() {
    // The geometry is applied only once the control has a parent, and negative sizes become 0.
    if (FWidget && FParent)
        FWidget->setGeometry(FLeft, FTop, std::max(0, FWidth), std::max(0, FHeight));
}

void TControl::ApplyVisible() {
    if (!FWidget)
        return;
    // A control without a parent would become a window of its own if shown.
    FWidget->setVisible(FVisible && FParent != nullptr);
}

void TControl::ApplyColor() {
    if (!FWidget)
        return;
    QPalette pal = FWidget->palette();
    pal.setColor(QPalette::Window, detail::ToQColor(EffectiveColor()));
    FWidget->setPalette(pal);
}

void TControl::ApplyFont() {
    if (!FWidget)
        return;
    FWidget->setFont(detail::ToQFont(FFont));
    constexpr QPalette::ColorRole roles[] = {QPalette::WindowText, QPalette::ButtonText,
                                             QPalette::Text};
    QPalette pal = FWidget->palette();
    // Any other colour is set on all three text roles in every colour group, and the function
    // returns there.
    if (FFont.Color() != clWindowText) {
        const QColor c = detail::ToQColor(FFont.Color());
        for (QPalette::ColorRole role : roles)
            pal.setColor(role, c);
        FWidget->setPalette(pal);
        return;
    }
    // Back to the window-text colour (a check box that first took its window's red font): the
    // style's own text colours return, disabled grey included.
    const QPalette base = QApplication::palette(FWidget);
    // The palette is set again only when some colour differs from the style's, so an untouched
    // widget keeps its palette.
    bool changed = false;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (QPalette::ColorRole role : roles)
            if (pal.color(group, role) != base.color(group, role)) {
                pal.setColor(group, role, base.color(group, role));
                changed = true;
            }
    if (changed)
        FWidget->setPalette(pal);
}

TColor TControl::EffectiveColor() const {
    // Follows the parents up until one does not use ParentColor or there is no parent.
    if (FParentColor && FParent)
        return FParent->EffectiveColor();
    return FColor;
}

bool TControl::DoMouseWheel(TShiftState, int, int, int) {
    return false;
}

void TControl::StoreBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Unlike SetBounds, this neither moves the widget nor realigns the parent; a size change still
    // runs WMSize.
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    if (resized)
        WMSize();
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Unchanged bounds cost nothing, which keeps Realign's calls on children that are already in
    // place cheap.
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    const bool resized = AWidth != FWidth || AHeight != FHeight;
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    ApplyBounds();
    if (resized)
        WMSize();
    // An aligned child that moves makes the parent lay out again. The parent's FAligning flag
    // stops this from recursing while Realign itself sets the bounds.
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

void TControl::SetClientSize(int AWidth, int AHeight) {
    // Keeps the frame difference. Example: width 200, client width 180, asked 300 gives a new
    // width of 200 + 300 - 180 = 320.
    SetBounds(FLeft, FTop, FWidth + AWidth - ClientWidth(), FHeight + AHeight - ClientHeight());
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent)
        return;
    // A control cannot be its own parent.
    if (AParent == this)
        return;
    // Order matters: leave the old child list, join the new one, move the widget, then inherit
    // font and colour, realign, and apply visibility.
    if (FParent)
        FParent->RemoveControl(this);
    FParent = AParent;
    if (FParent)
        FParent->InsertControl(this);
    if (FWidget) {
        FWidget->setParent(FParent ? FParent->FWidget : nullptr);
        ApplyBounds();
    }
    if (FParent) {
        if (FParentFont)
            ParentFontChanged(FParent->FFont);
        if (FParentColor)
            ApplyColor();
        if (FAlign != alNone)
            FParent->Realign();
    }
    ApplyVisible();
    // A windowed control creates its window the first time it gets a parent; EnsureCreated runs
    // CreateWnd only once.
    if (auto* win = dynamic_cast<TWinControl*>(this); win && FParent)
        win->EnsureCreated();
}

void TControl::SetVisible(bool value) {
    if (FVisible == value)
        return;
    FVisible = value;
    ApplyVisible();
    CMVisibleChanged();
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

bool TControl::Showing() const {
    // Checks only the Visible flags up the chain, not whether a widget exists.
    for (const TControl* c = this; c; c = c->FParent)
        if (!c->FVisible)
            return false;
    return true;
}

void TControl::SetEnabled(bool value) {
    if (FEnabled == value)
        return;
    FEnabled = value;
    if (FWidget)
        FWidget->setEnabled(value);
    CMEnabledChanged();
}

void TControl::SetCaption(const std::string& value) {
    if (FCaption == value)
        return;
    FCaption = value;
    ApplyCaption();
    CMTextChanged();
}

void TControl::SetColor(TColor value) {
    // The same colour is still applied when ParentColor was on, because this call turns it off.
    if (FColor == value && !FParentColor)
        return;
    FColor = value;
    FParentColor = false;
    ApplyColor();
    Invalidate();
}

void TControl::SetParentColor(bool value) {
    if (FParentColor == value)
        return;
    FParentColor = value;
    // Turning ParentColor off keeps the inherited colour until SetColor is called.
    if (value)
        ParentColorChanged();
}

void TControl::ParentColorChanged() {
    ApplyColor();
    CMParentColorChanged();
}

void TControl::SetParentFont(bool value) {
    // Copies the parent's font now. FontChanged leaves the flag on because FApplyingParentFont is
    // set during the copy.
    FParentFont = value;
    if (value && FParent)
        ParentFontChanged(FParent->FFont);
}

void TControl::ParentFontChanged(const TFont& parentFont) {
    FApplyingParentFont = true;
    FFont.Assign(parentFont);
    FApplyingParentFont = false;
}

void TControl::FontChanged() {
    // Any direct change to Font turns ParentFont off.
    if (!FApplyingParentFont)
        FParentFont = false;
    ApplyFont();
    CMFontChanged();
}

void TControl::SetHint(const std::string& value) {
    // The change is judged before storing. With ShowHint off the tooltip is set to empty, and
    // nothing is shown at once.
    const bool changed = value != FHint;
    FHint = value;
    if (!FWidget)
        return;
    const QString tip = FShowHint ? detail::ToQString(value) : QString();
    FWidget->setToolTip(tip);
    // A hint that changes while the user works the control (pointer on it, or keyboard focus,
    // which a drag also gives) is shown at once, so a value it reports follows the turn.
    if (!changed || tip.isEmpty() || !FWidget->isVisible())
        return;
    const bool focused = FWidget->hasFocus();
    // With the pointer on the control, or focus with a mouse button held, the tip appears at the
    // cursor; with keyboard focus alone it appears below the control's bottom-left corner.
    if (FWidget->underMouse() || (focused && QApplication::mouseButtons() != Qt::NoButton))
        QToolTip::showText(QCursor::pos(), tip, FWidget);
    else if (focused)
        QToolTip::showText(FWidget->mapToGlobal(QPoint(0, FWidget->height())), tip, FWidget);
}

void TControl::SetShowHint(bool value) {
    FShowHint = value;
    SetHint(FHint);
}

void TControl::SetCursor(TCursor value) {
    FCursor = value;
    if (!FWidget)
        return;
    // crDefault, crArrow and any unlisted value all fall back to the widget's default cursor.
    switch (value) {
    case crHandPoint:
        FWidget->setCursor(Qt::PointingHandCursor);
        break;
    case crCross:
        FWidget->setCursor(Qt::CrossCursor);
        break;
    case crIBeam:
        FWidget->setCursor(Qt::IBeamCursor);
        break;
    case crSizeAll:
        FWidget->setCursor(Qt::SizeAllCursor);
        break;
    case crHourGlass:
        FWidget->setCursor(Qt::WaitCursor);
        break;
    default:
        FWidget->unsetCursor();
        break;
    }
}

void TControl::SetAlign(TAlign value) {
    if (FAlign == value)
        return;
    FAlign = value;
    if (FParent)
        FParent->Realign();
}

void TControl::Invalidate() {
    if (FWidget)
        FWidget->update();
}

void TControl::Repaint() {
    // Repaint and Update behave the same way: they paint now, and only when the widget is visible.
    if (FWidget && FWidget->isVisible())
        FWidget->repaint();
}

void TControl::Update() {
    if (FWidget && FWidget->isVisible())
        FWidget->repaint();
}

void TControl::BringToFront() {
    if (FWidget)
        FWidget->raise();
}

void TControl::SendToBack() {
    if (FWidget)
        FWidget->lower();
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

TPoint TControl::ClientToScreen(TPoint p) const {
    if (!FWidget)
        return p;
    const QPoint g = FWidget->mapToGlobal(QPoint(p.X, p.Y));
    return TPoint{g.x(), g.y()};
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::WMSize() {
    if (OnResize)
        OnResize(this);
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Owned components go while our peer still holds theirs; children owned elsewhere are
    // unhooked so Qt does not delete their peers with ours.
    DestroyComponents();
    // SetParent(nullptr) removes the child from FControls, so each pass shrinks the list and the
    // loop ends.
    while (!FControls.empty())
        FControls.back()->SetParent(nullptr);
}

void TWinControl::InsertControl(TControl* control) {
    FControls.push_back(control);
}

void TWinControl::RemoveControl(TControl* control) {
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
}

void TWinControl::EnsureCreated() {
    // CreateWnd runs at most once per control.
    if (FWndCreated)
        return;
    FWndCreated = true;
    CreateWnd();
}

void TWinControl::SetTabStop(bool value) {
    FTabStop = value;
    // Self-drawn controls switch between tab focus and click focus. Other controls only lose tab
    // focus; turning TabStop on again leaves their focus policy as it is.
    if (FWidget && dynamic_cast<TCustomControl*>(this))
        FWidget->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
    else if (FWidget && !value)
        FWidget->setFocusPolicy(Qt::ClickFocus);
}

void TWinControl::SetTabOrder(int value) {
    FTabOrder = value;
    if (FParent)
        FParent->ApplyTabOrder();
}

void TWinControl::ApplyTabOrder() {
    // Only windowed children with a widget and TabOrder >= 0 take part.
    std::vector<TWinControl*> ordered;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c); w && w->FWidget && w->FTabOrder >= 0)
            ordered.push_back(w);
    // A stable sort keeps creation order for equal TabOrder values. Example: orders 2, 0, 1 chain
    // to 0, then 1, then 2.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](TWinControl* a, TWinControl* b) { return a->FTabOrder < b->FTabOrder; });
    for (std::size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1]->FWidget, ordered[i]->FWidget);
}

bool TWinControl::CanFocus() const {
    return FWidget && Showing() && FEnabled;
}

void TWinControl::SetFocus() {
    if (FWidget)
        FWidget->setFocus(Qt::OtherFocusReason);
}

bool TWinControl::Focused() const {
    return FWidget && FWidget->hasFocus();
}

void TWinControl::SetColor(TColor value) {
    TControl::SetColor(value);
    // Children using ParentColor take the new colour through EffectiveColor.
    for (TControl* c : FControls)
        if (c->FParentColor)
            c->ParentColorChanged();
}

void TWinControl::ApplyFont() {
    TControl::ApplyFont();
    // Children using ParentFont get the new font after this control's own widget has it.
    for (TControl* c : FControls)
        if (c->FParentFont)
            c->ParentFontChanged(FFont);
}

void TWinControl::WMSize() {
    // Children are laid out before OnResize, so its handler sees them in place.
    Realign();
    TControl::WMSize();
}

void TWinControl::Realign() {
    // Children's SetBounds calls Realign back on this control; the flag makes those inner calls
    // return at once.
    if (FAligning)
        return;
    FAligning = true;
    // Each pass cuts its children from the free rectangle. Example: a 400x300 client area with a
    // top child 40 high and a bottom child 20 high leaves (0, 40, 400, 240) for an alClient child.
    // Each alClient child gets that same rest, and hidden children are skipped.
    int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : FControls) {
            if (c->FAlign != pass || !c->FVisible)
                continue;
            switch (pass) {
            case alTop:
                c->SetBounds(left, top, right - left, c->FHeight);
                top += c->FHeight;
                break;
            case alBottom:
                c->SetBounds(left, bottom - c->FHeight, right - left, c->FHeight);
                bottom -= c->FHeight;
                break;
            case alLeft:
                c->SetBounds(left, top, c->FWidth, bottom - top);
                left += c->FWidth;
                break;
            case alRight:
                c->SetBounds(right - c->FWidth, top, c->FWidth, bottom - top);
                right -= c->FWidth;
                break;
            default:
                c->SetBounds(left, top, right - left, bottom - top);
                break;
            }
        }
    }
    FAligning = false;
}

void TWinControl::KeyDown(unsigned short& Key, TShiftState Shift) {
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(unsigned short& Key, TShiftState Shift) {
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char& Key) {
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::WMSetFocus() {
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::WMKillFocus() {
    if (OnExit)
        OnExit(this);
}

} // namespace vcl
