#include "platform/vcl/frame_pacer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vcl::detail {

namespace {

class FramePacer {
public:
    FramePacer() {
        FTimer.setSingleShot(true);
        // Coarse, so the frame can share a wake-up with the player's own timers.
        FTimer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Present(); });
    }

    void Request(QWidget* widget) {
        // Everything asked for during one tick goes out together in one pass. A request made
        // when a frame is due presents at once, in the wake-up of the tick that asked; one made
        // sooner waits for a later tick, which comes within a frame while the player's 10 ms
        // ticks run, so drawing costs no wake-up of its own. The timer only catches the last
        // change when the ticks stop.
        if (std::find(FPending.begin(), FPending.end(), widget) == FPending.end())
            FPending.emplace_back(widget);
        const qint64 frame = FrameMs();
        const qint64 since = FLastFrame.isValid() ? FLastFrame.elapsed() : frame;
        // A tick's timer may fire a little early; a frame counts as due a little before. It
        // goes out once this wake-up's events are done, so what the tick draws after asking,
        // and what the other ticks of the same wake-up draw, go with it.
        if (since >= frame - frame / 8) {
            if (!FQueued) {
                FQueued = true;
                FTimer.stop();
                QMetaObject::invokeMethod(
                    &FTimer,
                    [this] {
                        FQueued = false;
                        Present();
                    },
                    Qt::QueuedConnection);
            }
            return;
        }
        if (!FTimer.isActive() && !FQueued)
            FTimer.start(static_cast<int>(frame + frame / 2 - since));
    }

private:
    void Present() {
        FTimer.stop();
        FLastFrame.start();
        std::vector<QPointer<QWidget>> pending;
        pending.swap(FPending);
        for (const QPointer<QWidget>& widget : pending) {
            if (!widget)
                continue;
            if (auto* client = dynamic_cast<FrameClient*>(widget.data()))
                client->PresentFrame();
            else
                widget->update();
        }
    }

    static qint64 FrameMs() {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const double hz = screen ? screen->refreshRate() : 60.0;
        return static_cast<qint64>(1000.0 / std::clamp(hz, 30.0, 240.0));
    }

    QTimer FTimer;
    bool FQueued = false;
    QElapsedTimer FLastFrame;
    std::vector<QPointer<QWidget>> FPending;
};

} // namespace

void RequestFrame(QWidget* widget) {
    if (!widget || !widget->isVisible())
        return; // a hidden widget is painted afresh when shown
    static FramePacer pacer;
    pacer.Request(widget);
}

} // namespace vcl::detail
