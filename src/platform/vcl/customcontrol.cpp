/*
 * Runs self-drawing controls: TCustomControl paints into its backing bitmap, and its
 * CustomControlWidget peer copies that bitmap to the screen, first calling Paint when its
 * NeedsPaint flag is set or the widget size no longer matches the bitmap. Invalidate, Repaint and
 * WMSize set that flag, while Present only redisplays the bitmap. ParentBackground rebuilds what
 * lies under the control through ComposeUnder. The destructor detaches the peer so later widget
 * events do not reach the destroyed control.
 */
#include "platform/vcl/controls.h"

#include "platform/vcl/peers.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vcl {

namespace detail {

void PeerAccess::Paint(TCustomControl* c) {
    c->Paint();
}

void ComposeUnder(QWidget* control, QImage& image) {
    // The window's ancestors are in the middle of painting when this runs (Paint is called
    // from the control's paint event), so they cannot be rendered again. Instead the picture
    // is built level by level from the top: each ancestor's own background colour, then every
    // other child of it that overlaps the control, rendered with its own children.
    std::vector<QWidget*> chain;
    // The chain runs from the window (front) down to the control (back) and stops at the first
    // window.
    for (QWidget* w = control; w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.insert(chain.begin(), w);
    // Everything is drawn shifted by -origin, so the image's (0,0) is the control's top-left
    // corner.
    const QPoint origin = control->mapTo(chain.front(), QPoint(0, 0));
    const QRect target(origin, control->size());
    QPainter painter(&image);
    // The last chain entry is the control itself and is never drawn.
    for (std::size_t level = 0; level + 1 < chain.size(); ++level) {
        QWidget* parent = chain[level];
        QWidget* next = chain[level + 1];
        if (parent->autoFillBackground() || parent->isWindow()) {
            const QRect r(parent->mapTo(chain.front(), QPoint(0, 0)), parent->size());
            painter.fillRect(r.translated(-origin), parent->palette().color(QPalette::Window));
        }
        for (QObject* child : parent->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            // `next` is skipped because it lies on the path: it is drawn at the following level,
            // or, at the last level, it is the control itself.
            if (!w || w == next || w->isWindow() || !w->isVisible())
                continue;
            const QRect r(w->mapTo(chain.front(), QPoint(0, 0)), w->size());
            if (!r.intersects(target))
                continue;
            // render opens its own painter on the same image, so this one is ended first and
            // reopened afterwards.
            painter.end();
            w->render(&image, r.topLeft() - origin, QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
            painter.begin(&image);
        }
    }
}

namespace {

// The screen side of a self-drawing control: shows the backing bitmap, asking the control to
// paint it first when the picture is stale.
class CustomControlWidget : public QWidget {
public:
    explicit CustomControlWidget(TCustomControl* control) : FControl(control) {
        // Qt does not clear the widget before painting; the bitmap covers all of it.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::ClickFocus);
        setMouseTracking(true);
    }
    void Detach() { FControl = nullptr; }
    bool NeedsPaint = true;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!FControl)
            return;
        TBitmap& backing = PeerAccess::Backing(FControl);
        if (backing.Width() != width() || backing.Height() != height()) {
            backing.SetSize(width(), height());
            NeedsPaint = true;
        }
        if (NeedsPaint) {
            // Cleared before Paint, so an Invalidate made during Paint sets the flag again and
            // brings another paint.
            NeedsPaint = false;
            TCustomControl* control = FControl;
            Guarded([control] { PeerAccess::Paint(control); });
        }
        // Paint may have destroyed the control, which detaches the peer.
        if (!FControl)
            return;
        QPainter painter(this);
        painter.drawImage(0, 0, ImageView(PeerAccess::Backing(FControl)));
    }
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    void wheelEvent(QWheelEvent* event) override {
        if (!FControl)
            return QWidget::wheelEvent(event);
        const int delta = event->angleDelta().y();
        const QPoint at = event->position().toPoint();
        const TShiftState shift = ShiftState(event->modifiers(), event->buttons());
        TCustomControl* control = FControl;
        bool used = false;
        Guarded([&] { used = control->DoMouseWheel(shift, delta, at.x(), at.y()); });
        // Wheel turns the control does not use go to QWidget, which ignores them so the parent can
        // scroll.
        if (used)
            event->accept();
        else
            QWidget::wheelEvent(event);
    }

private:
    TCustomControl* FControl;
};

// Valid only for the peer a TCustomControl attached in its constructor.
CustomControlWidget* PeerOf(QWidget* w) {
    return static_cast<CustomControlWidget*>(w);
}

} // namespace
} // namespace detail

// The bitmap starts empty and gets its size on WMSize or the first paint.
TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FBacking(0, 0, pf24bit) {
    AttachPeer(new detail::CustomControlWidget(this));
}

TCustomControl::~TCustomControl() {
    if (FWidget)
        detail::PeerOf(FWidget)->Detach();
}

void TCustomControl::Paint() {
    Canvas().Brush.Color = Color();
    Canvas().Brush.Style = bsSolid;
    Canvas().FillRect(Rect(0, 0, FBacking.Width(), FBacking.Height()));
}

void TCustomControl::WMSize() {
    // Negative client sizes are clamped to an empty bitmap.
    FBacking.SetSize(std::max(0, ClientWidth()), std::max(0, ClientHeight()));
    FNeedsPaint = true;
    if (FWidget)
        detail::PeerOf(FWidget)->NeedsPaint = true;
    TWinControl::WMSize();
}

void TCustomControl::Invalidate() {
    if (FWidget) {
        detail::PeerOf(FWidget)->NeedsPaint = true;
        // Paints later through the event loop, whereas Repaint paints at once, but only when the
        // widget is visible.
        FWidget->update();
    }
}

void TCustomControl::Repaint() {
    if (!FWidget)
        return;
    detail::PeerOf(FWidget)->NeedsPaint = true;
    if (FWidget->isVisible())
        FWidget->repaint();
}

void TCustomControl::Present() {
    // Shows what is already in the bitmap without calling Paint.
    if (FWidget)
        FWidget->update();
}

void TCustomControl::ParentBackground(TBitmap& out) {
    out.SetPixelFormat(pf24bit);
    out.SetSize(std::max(0, FWidth), std::max(0, FHeight));
    if (out.Empty())
        return;
    QImage image(out.Width(), out.Height(), QImage::Format_RGB32);
    // The parent's colour is the base; without a parent, clBtnFace. ComposeUnder then draws the
    // siblings and ancestors over it.
    const TColor fill = ColorToRGB(FParent ? FParent->Color() : clBtnFace);
    image.fill(QColor(GetRValue(fill), GetGValue(fill), GetBValue(fill)));
    if (FParent && FWidget)
        detail::ComposeUnder(FWidget, image);
    detail::CopyImage(image, out);
}

} // namespace vcl
