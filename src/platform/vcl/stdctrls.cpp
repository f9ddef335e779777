/*
 * Builds the standard controls on Qt widgets. Each constructor sets default bounds, creates its
 * widget and hands it to AttachPeer, and the control keeps the real values in its own fields.
 * Program-side setters store the field, then push it into the widget. User actions arrive as Qt
 * signals, run inside Guarded, and reach a private handler (UserToggled, UserEdited, UserScrolled)
 * that updates the field and fires the control's event. The ApplyCaption and ApplyColor overrides
 * copy the stored caption or colour into the matching widget property.
 */
#include "platform/vcl/stdctrls.h"

#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/peers.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>

#include <limits>

namespace vcl {

// ---- TLabel ----

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
    FParentColor = true;
    FWidth = 65;
    FHeight = 17;
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    // The label paints its own background colour; ApplyColor turns this off again for a
    // transparent label.
    label->setAutoFillBackground(true);
    AttachPeer(label);
    // Called after AttachPeer because SetAlignment casts FWidget without checking it, so the
    // QLabel also gets its top-left alignment.
    SetAlignment(taLeftJustify);
}

void TLabel::ApplyCaption() {
    if (!FWidget)
        return;
    static_cast<QLabel*>(FWidget)->setText(detail::ToQString(FCaption));
    // A new caption re-fits the bounds when AutoSize is on.
    AdjustBounds();
}

void TLabel::ApplyColor() {
    if (!FWidget)
        return;
    TControl::ApplyColor();
    // Without a filled background, whatever lies behind the label shows through.
    FWidget->setAutoFillBackground(!FTransparent);
}

void TLabel::CMFontChanged() {
    AdjustBounds();
}

void TLabel::SetAutoSize(bool value) {
    FAutoSize = value;
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment value) {
    FAlignment = value;
    // Text always sits at the top, and only the horizontal part varies: taRightJustify gives
    // AlignTop|AlignRight.
    Qt::Alignment a = Qt::AlignTop;
    a |= value == taCenter ? Qt::AlignHCenter
                           : (value == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
    static_cast<QLabel*>(FWidget)->setAlignment(a);
}

void TLabel::SetTransparent(bool value) {
    FTransparent = value;
    ApplyColor();
}

void TLabel::SetWordWrap(bool value) {
    FWordWrap = value;
    static_cast<QLabel*>(FWidget)->setWordWrap(value);
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    // A wrapped label is not auto-sized, since its height would depend on its width.
    if (!FAutoSize || FWordWrap || !FWidget)
        return;
    const QFontMetrics metrics(detail::ToQFont(FFont));
    const QString text = detail::ToQString(FCaption);
    const int w = metrics.horizontalAdvance(text);
    const int h = metrics.height();
    // A right-aligned label grows to the left, as its text is anchored on the right.
    const int left = FAlignment == taRightJustify ? FLeft + FWidth - w : FLeft;
    SetBounds(left, FTop, w, h);
}

// ---- TButton / TBitBtn ----

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 75;
    FHeight = 25;
    FTabStop = true;
    auto* button = new QPushButton;
    // Without this, Qt would make the button default whenever it has focus; only SetDefault
    // decides that here.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, [this] { Guarded([this] { Click(); }); });
    AttachPeer(button);
}

void TButton::Click() {
    TWinControl::Click();
    // ModalResult 0 means none, so such a button only runs OnClick.
    if (FModalResult == 0)
        return;
    // Walks up the parents to the first TForm, so a button inside a group box still reaches its
    // form; with no form above it, nothing more happens.
    for (TControl* c = this; c; c = c->Parent())
        if (auto* form = dynamic_cast<TForm*>(c)) {
            form->SetModalResult(FModalResult);
            break;
        }
}

void TButton::SetDefault(bool value) {
    FDefault = value;
    static_cast<QPushButton*>(FWidget)->setDefault(value);
}

void TButton::ApplyCaption() {
    // '&' marks an accelerator in both worlds.
    if (FWidget)
        static_cast<QPushButton*>(FWidget)->setText(detail::ToQString(FCaption));
}

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {}

void TBitBtn::SetGlyph(const TBitmap& value) {
    FGlyph = value;
    auto* button = static_cast<QPushButton*>(FWidget);
    // An empty glyph clears the icon; otherwise the icon size is set to the pixmap's own size.
    if (FGlyph.Empty()) {
        button->setIcon(QIcon());
        return;
    }
    const QPixmap pixmap = QPixmap::fromImage(detail::ImageView(FGlyph).copy());
    button->setIcon(QIcon(pixmap));
    button->setIconSize(pixmap.size());
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 97;
    FHeight = 17;
    FTabStop = true;
    auto* box = new QCheckBox;
    // clicked is emitted only for user clicks, not for setChecked, so SetChecked's own update does
    // not come back here.
    QObject::connect(box, &QCheckBox::clicked,
                     [this](bool checked) { Guarded([this, checked] { UserToggled(checked); }); });
    AttachPeer(box);
}

void TCheckBox::ApplyCaption() {
    if (FWidget)
        static_cast<QCheckBox*>(FWidget)->setText(detail::ToQString(FCaption));
}

void TCheckBox::SetChecked(bool value) {
    // An unchanged value fires no OnClick.
    if (FChecked == value)
        return;
    FChecked = value;
    static_cast<QCheckBox*>(FWidget)->setChecked(value);
    Click();
}

void TCheckBox::UserToggled(bool checked) {
    // If the field already matches, Click is not fired a second time.
    if (FChecked == checked)
        return;
    FChecked = checked;
    Click();
}

// ---- TEdit ----

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    auto* edit = new QLineEdit;
    // MaxLength 0 is no limit; the peer's own default would cut long texts.
    edit->setMaxLength(std::numeric_limits<int>::max());
    // textEdited fires only for user edits, not for setText, so program changes do not loop back
    // into UserEdited.
    QObject::connect(edit, &QLineEdit::textEdited, [this](const QString& text) {
        const std::string utf8 = detail::FromQString(text);
        Guarded([this, &utf8] { UserEdited(utf8); });
    });
    AttachPeer(edit);
}

void TEdit::ApplyCaption() {
    // While the user's own typing is stored, the text is not written back; setText would move the
    // cursor to the end and clear undo.
    if (!FWidget || FFromUser)
        return;
    static_cast<QLineEdit*>(FWidget)->setText(detail::ToQString(FCaption));
}

void TEdit::ApplyColor() {
    detail::SetBaseColor(FWidget, EffectiveColor());
}

void TEdit::CMTextChanged() {
    if (OnChange)
        OnChange(this);
}

void TEdit::SetMaxLength(int value) {
    FMaxLength = value;
    // 0 or a negative value becomes no limit; 2, as on the catalog's country field, allows two
    // characters.
    static_cast<QLineEdit*>(FWidget)->setMaxLength(value > 0 ? value
                                                             : std::numeric_limits<int>::max());
}

void TEdit::SetReadOnly(bool value) {
    FReadOnly = value;
    static_cast<QLineEdit*>(FWidget)->setReadOnly(value);
}

void TEdit::UserEdited(const std::string& text) {
    // The flag is cleared on both normal and exceptional exit, so later SetText calls from the
    // program still reach the widget.
    FFromUser = true;
    try {
        SetCaption(text);
    } catch (...) {
        FFromUser = false;
        throw;
    }
    FFromUser = false;
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 185;
    FHeight = 105;
    FParentColor = true;
    // Lets other controls be placed inside the group box.
    FControlStyle |= csAcceptsControls;
    AttachPeer(new QGroupBox);
}

void TGroupBox::ApplyCaption() {
    if (FWidget)
        static_cast<QGroupBox*>(FWidget)->setTitle(detail::ToQString(FCaption));
}

// ---- TScrollBar ----

TScrollBar::TScrollBar(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 121;
    FHeight = 17;
    FTabStop = true;
    auto* bar = new QScrollBar(Qt::Horizontal);
    QObject::connect(bar, &QScrollBar::valueChanged,
                     [this](int value) { Guarded([this, value] { UserScrolled(value); }); });
    AttachPeer(bar);
    // Pushes the default range of 0..100 and position 0 into the new bar.
    ApplyRange();
}

void TScrollBar::ApplyRange() {
    auto* bar = static_cast<QScrollBar*>(FWidget);
    // setRange and setValue may clamp the value and emit valueChanged; blocking stops that from
    // re-entering UserScrolled and SetParams.
    const QSignalBlocker block(bar);
    bar->setRange(FMin, FMax);
    // With PageSize 0 the page step falls back to LargeChange; with the defaults, that is 1.
    bar->setPageStep(FPageSize > 0 ? FPageSize : FLargeChange);
    bar->setSingleStep(FSmallChange);
    bar->setValue(FPosition);
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
    // Throws before any field changes, so a rejected call leaves the bar as it was.
    if (AMax < AMin)
        throw Exception("Scroll bar property out of range");
    // Example: with range 0..100 and position 80, SetMax(50) moves the position to 50 and fires
    // OnChange.
    APosition = std::clamp(APosition, AMin, AMax);
    const bool changed = APosition != FPosition;
    FMin = AMin;
    FMax = AMax;
    FPosition = APosition;
    ApplyRange();
    // A range change that leaves the position where it was fires nothing.
    if (changed && OnChange)
        OnChange(this);
}

void TScrollBar::SetPageSize(int value) {
    // A negative page size is stored as 0.
    FPageSize = std::max(0, value);
    ApplyRange();
}

void TScrollBar::SetSmallChange(int value) {
    FSmallChange = value;
    ApplyRange();
}

void TScrollBar::SetLargeChange(int value) {
    FLargeChange = value;
    ApplyRange();
}

void TScrollBar::SetKind(TScrollBarKind value) {
    if (FKind == value)
        return;
    FKind = value;
    static_cast<QScrollBar*>(FWidget)->setOrientation(value == sbHorizontal ? Qt::Horizontal
                                                                            : Qt::Vertical);
    // Width and height swap, so a 121×17 horizontal bar becomes 17×121.
    SetBounds(FLeft, FTop, FHeight, FWidth);
}

void TScrollBar::UserScrolled(int value) {
    // User scrolling goes through SetPosition, so it is clamped and fires OnChange only when the
    // position actually moved.
    SetPosition(value);
}

} // namespace vcl
