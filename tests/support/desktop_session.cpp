#include "desktop_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace orvanta::test {

namespace {

using Clock = std::chrono::steady_clock;

int Remaining(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Options& options) {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (options.PipeStdin && ::pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (options.PipeStdout && ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // Everything the child needs is made before the fork.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (!options.Env.count(name))
            env.push_back(entry);
    }
    for (const auto& [name, value] : options.Env)
        if (!value.empty())
            env.push_back(name + "=" + value);
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const pid_t parent = ::getpid();

    FPid = ::fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        // Dies with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        ::setpgid(0, 0);
        if (options.PipeStdin)
            ::dup2(in[0], STDIN_FILENO);
        else if (int null = ::open("/dev/null", O_RDONLY); null >= 0)
            ::dup2(null, STDIN_FILENO);
        if (options.PipeStdout)
            ::dup2(out[1], STDOUT_FILENO);
        else if (int null = ::open("/dev/null", O_WRONLY); null >= 0)
            ::dup2(null, STDOUT_FILENO);
        if (options.QuietStderr)
            if (int null = ::open("/dev/null", O_WRONLY); null >= 0)
                ::dup2(null, STDERR_FILENO);
        if (!options.Dir.empty() && ::chdir(options.Dir.c_str()) != 0)
            ::_exit(127);
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    if (options.PipeStdin) {
        ::close(in[0]);
        FIn = in[1];
    }
    if (options.PipeStdout) {
        ::close(out[1]);
        FOut = out[0];
    }
}

ChildProcess::~ChildProcess() {
    if (FIn >= 0)
        ::close(FIn);
    if (FPid > 0 && !FStatus) {
        Stop(SIGTERM, std::chrono::milliseconds(2000));
        if (!FStatus) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }
    if (FOut >= 0)
        ::close(FOut);
}

bool ChildProcess::Running() {
    if (FStatus)
        return false;
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) == FPid) {
        FStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (Running()) {
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (FStatus && *FStatus >= 0)
        return FStatus;
    return std::nullopt;
}

std::optional<int> ChildProcess::Stop(int signal, std::chrono::milliseconds timeout) {
    if (Running())
        ::kill(FPid, signal);
    return Wait(timeout);
}

void ChildProcess::Write(const std::string& text) {
    if (FIn >= 0 && ::write(FIn, text.data(), text.size()) < 0)
        throw std::runtime_error("write to child failed");
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (auto eol = FBuffer.find('\n'); eol != std::string::npos) {
            std::string line = FBuffer.substr(0, eol);
            FBuffer.erase(0, eol + 1);
            return line;
        }
        if (FOut < 0)
            return std::nullopt;
        pollfd p{FOut, POLLIN, 0};
        if (::poll(&p, 1, Remaining(deadline)) <= 0)
            return std::nullopt;
        char chunk[512];
        const ssize_t n = ::read(FOut, chunk, sizeof chunk);
        if (n <= 0)
            return std::nullopt;
        FBuffer.append(chunk, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> ChildProcess::WaitForLine(const std::string& prefix,
                                                     std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (auto line = ReadLine(std::chrono::milliseconds(Remaining(deadline))))
        if (line->rfind(prefix, 0) == 0)
            return line;
    return std::nullopt;
}

std::string Capture(const std::string& display, const std::string& command) {
    const std::string line = "DISPLAY=" + display + " timeout 10 " + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = ::popen(line.c_str(), "r")) {
        char chunk[4096];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, p))
            out.append(chunk, n);
        ::pclose(p);
    }
    return out;
}

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

XSession::XSession(bool windowManager, int width, int height) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    // -displayfd: the server picks a free display and writes its number to this descriptor.
    // The descriptor must survive exec, so it is duplicated without close-on-exec.
    const int writeEnd = ::fcntl(fds[1], F_DUPFD, 10);
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
    FServer = std::make_unique<ChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(writeEnd), "-screen", "0",
                                 geometry, "-nolisten", "tcp", "-noreset"});
    ::close(writeEnd);
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos && ::poll(&p, 1, Remaining(deadline)) > 0) {
        char chunk[32];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        number.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (number.empty())
        throw std::runtime_error("Xvfb did not start");
    FDisplay = ":" + number.substr(0, number.find('\n'));
    if (!windowManager)
        return;
    ChildProcess::Options o;
    o.Env["DISPLAY"] = FDisplay;
    FWm = std::make_unique<ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"}, o);
    // The window manager is up once it announces itself on the root window.
    if (!Eventually(
            [&] {
                return Capture(FDisplay, "xprop -root _NET_SUPPORTING_WM_CHECK")
                               .find("window id") != std::string::npos &&
                       Capture(FDisplay, "xprop -root _NET_WORKAREA").find("=") !=
                           std::string::npos;
            },
            std::chrono::seconds(10)))
        throw std::runtime_error("openbox did not start");
}

void XSession::StartTray() {
    StopTray();
    ChildProcess::Options o;
    o.Env["DISPLAY"] = FDisplay;
    FTray = std::make_unique<ChildProcess>(
        std::vector<std::string>{"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                 "request", "--height", "24", "--SetDockType", "true"},
        o);
    // The tray is there once it owns the system-tray selection of screen 0.
    if (!Eventually(
            [&] {
                return Capture(FDisplay, "xdotool search --class trayer")
                           .find_first_of("0123456789") != std::string::npos;
            },
            std::chrono::seconds(10)))
        throw std::runtime_error("trayer did not start");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void XSession::StopTray() {
    if (FTray)
        FTray->Stop(SIGTERM, std::chrono::milliseconds(3000));
    FTray.reset();
}

SessionBus::SessionBus() {
    ChildProcess::Options o;
    o.PipeStdout = true;
    FDaemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"}, o);
    auto line = FDaemon->ReadLine(std::chrono::seconds(10));
    if (!line || line->empty())
        throw std::runtime_error("dbus-daemon did not start");
    FAddress = *line;
}

std::optional<ScreenRect> FrameOf(const std::string& display, unsigned long window) {
    const std::string id = std::to_string(window);
    const std::string info = Capture(display, "xwininfo -id " + id);
    auto value = [&](const std::string& key) -> std::optional<int> {
        const auto at = info.find(key);
        if (at == std::string::npos)
            return std::nullopt;
        return std::atoi(info.c_str() + at + key.size());
    };
    const auto x = value("Absolute upper-left X:");
    const auto y = value("Absolute upper-left Y:");
    const auto w = value("Width:");
    const auto h = value("Height:");
    if (!x || !y || !w || !h)
        return std::nullopt;
    int left = 0, right = 0, top = 0, bottom = 0;
    const std::string extents = Capture(display, "xprop -id " + id + " _NET_FRAME_EXTENTS");
    if (const auto eq = extents.find(" = "); eq != std::string::npos)
        std::sscanf(extents.c_str() + eq + 3, "%d, %d, %d, %d", &left, &right, &top, &bottom);
    return ScreenRect{*x - left, *y - top, *w + left + right, *h + top + bottom};
}

std::vector<unsigned long> WindowsOf(const std::string& display, pid_t pid) {
    std::vector<unsigned long> windows;
    std::istringstream in(Capture(display, "xdotool search --pid " + std::to_string(pid)));
    for (unsigned long w; in >> w;)
        windows.push_back(w);
    return windows;
}

bool Viewable(const std::string& display, unsigned long window) {
    return Capture(display, "xwininfo -id " + std::to_string(window)).find("IsViewable") !=
           std::string::npos;
}

int BrightestIn(const std::string& display, const ScreenRect& area) {
    const std::string crop = std::to_string(area.Width) + "x" + std::to_string(area.Height) + "+" +
                             std::to_string(area.Left) + "+" + std::to_string(area.Top);
    const std::string out =
        Capture(display, "sh -c \"import -window root png:- | /usr/bin/convert png:- -crop " +
                             crop + " -format '%[fx:int(255*maxima)]' info:\"");
    return out.empty() ? -1 : std::atoi(out.c_str());
}

std::optional<unsigned long> WindowNamed(const std::string& display, pid_t pid,
                                         const std::string& text) {
    std::istringstream in(
        Capture(display, "xdotool search --pid " + std::to_string(pid) + " --name '" + text + "'"));
    unsigned long w;
    if (in >> w)
        return w;
    return std::nullopt;
}

} // namespace orvanta::test
