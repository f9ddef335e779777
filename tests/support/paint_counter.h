// Counts the paint events a screen peer receives, once installed as its event filter: shows
// whether a control painted at once or waits for the event loop.
#pragma once

#include <QEvent>
#include <QObject>

namespace orvanta::test {

class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

} // namespace orvanta::test
