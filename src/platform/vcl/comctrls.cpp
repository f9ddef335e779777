/*
 * Implements the progress bar and the time picker on Qt peers. TProgressBar keeps its values and
 * works out the filled length or the marquee block, and ProgressBarWidget asks it for them on
 * every paint. Each progress bar setter goes through Refresh, which repaints only when the filled
 * pixel count changes; setting FShownFill to -1 forces the next repaint. TDateTimePicker keeps the
 * time as seconds since midnight in FSeconds and copies it into a QTimeEdit; the FShowing flag
 * keeps that copy from being read back as a user edit, so OnChange fires only for the user's own
 * changes.
 */
#include "platform/vcl/comctrls.h"

#include "platform/vcl/frame_pacer.h"
#include "platform/vcl/peers.h"

#include <QPainter>
#include <QTime>
#include <QTimeEdit>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace vcl {

// A flat bar: the filled part in the highlight colour, the rest in the control's colour.
class ProgressBarWidget : public QWidget {
public:
    explicit ProgressBarWidget(TProgressBar* bar) : FBar(bar) {
        // The widget paints every one of its pixels itself, so Qt need not clear the background
        // before each paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // While the marquee runs, the timer repaints about 25 times a second, and only while the
        // widget is visible.
        FAnimation.setInterval(40);
        QObject::connect(&FAnimation, &QTimer::timeout, this, [this] {
            if (isVisible())
                update();
        });
    }
    // With FBar null, paintEvent draws nothing, and the stopped timer no longer asks for repaints.
    void Detach() {
        FBar = nullptr;
        FAnimation.stop();
    }
    void SetAnimated(bool on) {
        if (on)
            FAnimation.start();
        else
            FAnimation.stop();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!FBar)
            return;
        QPainter painter(this);
        painter.fillRect(rect(), detail::ToQColor(FBar->Color()));
        // The normal style draws one span from the bar's start; the marquee style replaces it with
        // the moving block.
        TProgressBar::TSpan span{0, FBar->FilledPixels()};
        if (FBar->Style() == pbstMarquee)
            span = FBar->MarqueeBlock();
        if (span.length <= 0)
            return;
        const QColor bar = detail::ToQColor(FBar->BarColor());
        // Vertical spans count from the bottom. For a height of 100, the span {0, 30} fills rows
        // 70 to 99.
        if (FBar->Orientation() == pbVertical)
            painter.fillRect(0, height() - span.start - span.length, width(), span.length, bar);
        else
            painter.fillRect(span.start, 0, span.length, height(), bar);
    }

private:
    TProgressBar* FBar;
    QTimer FAnimation;
};

TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 150;
    FHeight = 16;
    AttachPeer(new ProgressBarWidget(this));
}

int TProgressBar::FilledPixels() const {
    const int length = FOrientation == pbVertical ? FHeight : FWidth;
    // Zero fill for an empty bar, a range with Max <= Min, or a Position at or below Min; full
    // length from Max upward.
    if (length <= 0 || FMax <= FMin || FPosition <= FMin)
        return 0;
    if (FPosition >= FMax)
        return length;
    // The sum is done in 64 bits so that (Position - Min) * length cannot overflow for wide
    // ranges. Example: Min 0, Max 100, Position 25, width 150 gives 25 * 150 / 100 = 37,
    // truncated.
    const long long span = static_cast<long long>(FMax) - FMin;
    return static_cast<int>((static_cast<long long>(FPosition) - FMin) * length / span);
}

TProgressBar::TSpan TProgressBar::MarqueeBlock() const {
    const int length = FOrientation == pbVertical ? FHeight : FWidth;
    if (length <= 0)
        return {};
    // One sweep, from wholly before the bar to wholly past it, takes two seconds.
    constexpr long long kSweepMs = 2000;
    // The block is a fifth of the length and at least 1 pixel.
    const int block = std::max(1, length / 5);
    const long long elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Now() - FMarqueeStart).count();
    // The phase is folded into 0..1999 even when the elapsed time is negative.
    const long long phase = ((elapsed % kSweepMs) + kSweepMs) % kSweepMs;
    // The start runs from -block up to length over one sweep. Example: length 150, block 30, phase
    // 1000 gives 1000 * 180 / 2000 - 30 = 60, so the span is {60, 30}. At phase 0 the start is
    // -30, the span is clipped to nothing, and the result is empty.
    const int start = static_cast<int>(phase * (length + block) / kSweepMs) - block;
    const int from = std::max(0, start);
    const int to = std::min(length, start + block);
    return to > from ? TSpan{from, to - from} : TSpan{};
}

void TProgressBar::SetStyle(TProgressBarStyle value) {
    if (FStyle == value)
        return;
    FStyle = value;
    // Restarts the sweep from before the bar's start.
    FMarqueeStart = Now();
    static_cast<ProgressBarWidget*>(FWidget)->SetAnimated(value == pbstMarquee);
    // Forces the next Refresh to repaint even though the fill count has not changed, since the
    // picture style has.
    FShownFill = -1;
    if (FWidget->isVisible())
        FWidget->update();
}

void TProgressBar::Refresh() {
    const int fill = FilledPixels();
    // Many calls, such as meter updates with the same rounded fill, end here without any repaint.
    if (fill == FShownFill)
        return;
    FShownFill = fill;
    // The level meters change every 10 ms: show at the display's pace.
    detail::RequestFrame(FWidget);
}

void TProgressBar::SetMin(int value) {
    FMin = value;
    Refresh();
}

void TProgressBar::SetMax(int value) {
    FMax = value;
    Refresh();
}

void TProgressBar::SetPosition(int value) {
    FPosition = value;
    Refresh();
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
    FOrientation = value;
    // The count along the new axis may equal the old one, yet the picture differs, so the repaint
    // is forced.
    FShownFill = -1;
    Refresh();
}

void TProgressBar::SetBarColor(TColor value) {
    FBarColor = value;
    FShownFill = -1;
    Refresh();
}

void TProgressBar::WMSize() {
    // A new size changes the pixel count, so the bar repaints. The base class then realigns the
    // children and fires OnResize.
    FShownFill = -1;
    Refresh();
    TWinControl::WMSize();
}

// ---- TDateTimePicker ----

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TWinControl(AOwner) {
    FWidth = 186;
    FHeight = 21;
    FTabStop = true;
    FColor = clWindow;
    auto* edit = new QTimeEdit;
    // A 24-hour display without a leading zero on the hour, plus minutes and seconds.
    edit->setDisplayFormat(QStringLiteral("H:mm:ss"));
    // Stepping past 23:59:59 continues at 0:00:00 and the other way round.
    edit->setWrapping(true);
    QObject::connect(edit, &QTimeEdit::timeChanged, [this](QTime t) {
        // The signal raised by ShowTime's own setTime is ignored here, so a programmatic SetTime
        // never fires OnChange.
        if (FShowing)
            return;
        // Milliseconds are dropped, and any error in the handler goes to the application's error
        // handler.
        const int seconds = t.msecsSinceStartOfDay() / 1000;
        Guarded([this, seconds] { UserChanged(seconds); });
    });
    AttachPeer(edit);
    ShowTime();
}

TDateTime TDateTimePicker::Time() const {
    // Splits the seconds into hours, minutes and seconds. Example: 3725 gives 1, 2, 5.
    return LocalTime(FSeconds / 3600, FSeconds / 60 % 60, FSeconds % 60);
}

void TDateTimePicker::SetTime(TDateTime value) {
    SetSecondsOfDay(vcl::SecondsOfDay(value));
}

void TDateTimePicker::SetSecondsOfDay(int seconds) {
    // Wraps any value into 0..86399. Example: -1 becomes 86399 and 90000 becomes 3600.
    FSeconds = ((seconds % 86400) + 86400) % 86400;
    ShowTime();
}

void TDateTimePicker::ShowTime() {
    FShowing = true;
    static_cast<QTimeEdit*>(FWidget)->setTime(QTime::fromMSecsSinceStartOfDay(FSeconds * 1000));
    FShowing = false;
}

void TDateTimePicker::UserChanged(int seconds) {
    // A change the user makes back to the stored value raises no OnChange.
    if (seconds == FSeconds)
        return;
    FSeconds = seconds;
    if (OnChange)
        OnChange(this);
}

void TDateTimePicker::ApplyColor() {
    // Colours the edit field through detail::SetBaseColor instead of the Window role that the base
    // class sets.
    detail::SetBaseColor(FWidget, EffectiveColor());
}

} // namespace vcl
