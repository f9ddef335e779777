// A private desktop for tests that need real parts: an X server on a free display (Xvfb
// -displayfd), the openbox window manager, the trayer system tray, a session bus of its own,
// and child processes that die with the test even when it aborts (PR_SET_PDEATHSIG).
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace orvanta::test {

// A child process. Its stdin and stdout may be pipes; it is killed when this object goes and
// when the test process dies.
class ChildProcess {
public:
    struct Options {
        std::map<std::string, std::string> Env; // added to (or replacing in) the environment
        std::string Dir;                        // working directory; empty keeps ours
        bool PipeStdin = false;
        bool PipeStdout = false;
        bool QuietStderr = true;
    };
    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    bool Running();
    // Sends a signal (SIGTERM by default) and waits for the end, at most `timeout`.
    std::optional<int> Stop(int signal, std::chrono::milliseconds timeout);
    // Waits for the end; the exit status, or nothing on time-out or death by a signal.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    void Write(const std::string& text);
    // The next line of its stdout, without the newline; nothing on time-out or end.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Reads lines until one starts with `prefix`; returns it.
    std::optional<std::string> WaitForLine(const std::string& prefix,
                                           std::chrono::milliseconds timeout);

private:
    pid_t FPid = -1;
    int FIn = -1;
    int FOut = -1;
    std::string FBuffer;
    std::optional<int> FStatus;
};

// Runs a shell command line with DISPLAY set, bounded in time; returns its stdout.
std::string Capture(const std::string& display, const std::string& command);

// Polls `done` until it holds, at most `timeout`.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Xvfb on a display of its own, optionally with openbox managing it.
class XSession {
public:
    explicit XSession(bool windowManager, int width = 1280, int height = 800);
    const std::string& Display() const { return FDisplay; }
    // Starts (or restarts) trayer at the bottom right; waits until it owns the tray selection.
    void StartTray();
    void StopTray();
    bool TrayRunning() const { return FTray != nullptr; }

private:
    std::unique_ptr<ChildProcess> FServer;
    std::unique_ptr<ChildProcess> FWm;
    std::unique_ptr<ChildProcess> FTray;
    std::string FDisplay;
};

// A session bus of its own; its address goes into DBUS_SESSION_BUS_ADDRESS.
class SessionBus {
public:
    SessionBus();
    const std::string& Address() const { return FAddress; }

private:
    std::unique_ptr<ChildProcess> FDaemon;
    std::string FAddress;
};

// The frame of a client window as the window manager draws it: the client's place on the
// root window widened by _NET_FRAME_EXTENTS (nothing for a window without a frame).
struct ScreenRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const ScreenRect&) const = default;
};
std::optional<ScreenRect> FrameOf(const std::string& display, unsigned long window);
// The visible top-level windows of a process (as xdotool finds them by pid).
std::vector<unsigned long> WindowsOf(const std::string& display, pid_t pid);
// True when the window is mapped and viewable.
bool Viewable(const std::string& display, unsigned long window);
// The largest channel value (0..255) of a screen area: 0 when nothing is drawn there on the
// black root of Xvfb.
int BrightestIn(const std::string& display, const ScreenRect& area);
// The window of `pid` whose title contains `text`.
std::optional<unsigned long> WindowNamed(const std::string& display, pid_t pid,
                                         const std::string& text);

} // namespace orvanta::test
