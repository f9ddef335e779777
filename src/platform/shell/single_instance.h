// One running copy per name and start directory: the first copy holds a lock file and listens
// on a local socket; a later copy finds the lock taken and tells the first through the socket.
// The lock is the kernel's (flock), so a copy that crashed or was killed leaves nothing behind
// that could stop the next start.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace shell {

class SingleInstance {
public:
    // Takes `name` for this process and the current directory. nullptr when another running
    // copy holds it. `onSignal` runs (on the event loop) each time a later copy signals.
    static std::unique_ptr<SingleInstance> Claim(const std::string& name,
                                                 std::function<void()> onSignal);
    // Tells the holder of `name` that another copy started and waits (a few seconds at most)
    // until it has read the message. False when no holder answered.
    static bool Signal(const std::string& name);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Where the lock and the socket are (for tests): $XDG_RUNTIME_DIR, else the current
    // directory for the lock and the temporary directory for the socket.
    static std::string LockPath(const std::string& name);
    static std::string SocketName(const std::string& name);

private:
    SingleInstance() = default;
    struct Impl;
    std::unique_ptr<Impl> FImpl;
};

} // namespace shell
