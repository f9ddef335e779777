#include "platform/vcl/thread_queue.h"

#include "platform/vcl/controls.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vcl {

void QueueOnMainThread(std::function<void()> action) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || !action)
        return;
    // A queued call to an object of the GUI thread runs there, whichever thread posts it.
    QMetaObject::invokeMethod(
        application, [action = std::move(action)] { Guarded(action); }, Qt::QueuedConnection);
}

} // namespace vcl
