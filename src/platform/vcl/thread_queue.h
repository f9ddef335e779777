// Work done on another thread hands its result back to the GUI thread here: the call runs at the
// event loop's next turn (modal loops included), through the guard, like any other event.
#pragma once

#include <functional>

namespace vcl {

// Queues `action` to run on the GUI thread and returns at once. Callable from any thread once
// the application object exists; the action must itself check that what it touches still
// exists, since it may run after the caller is gone.
void QueueOnMainThread(std::function<void()> action);

} // namespace vcl
