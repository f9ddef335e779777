// Runs a player as a separate process with SDL writing its sound to a file, and times it from
// process start to its first sound (the first non-zero byte of that file), with the CPU time and
// peak RSS it used. Shared by the benchmarks that compare whole players.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvanta::bench {

struct SoundRun {
    bool started = false;
    double firstSoundMs = -1; // -1: never heard
    double cpuSeconds = 0;
    long peakRssKb = 0;
};

namespace detail {

// Scans what was written since the last call; true once a non-zero byte has appeared.
class SoundWatch {
public:
    explicit SoundWatch(std::string path) : FPath(std::move(path)) {}
    SoundWatch(const SoundWatch&) = delete;
    SoundWatch& operator=(const SoundWatch&) = delete;
    ~SoundWatch() {
        if (FFd >= 0)
            ::close(FFd);
    }

    bool Heard() {
        if (FFd < 0 && (FFd = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
            return false;
        char buf[1 << 15];
        for (;;) {
            const ssize_t n = ::read(FFd, buf, sizeof buf);
            if (n <= 0)
                return false;
            for (ssize_t i = 0; i < n; ++i)
                if (buf[i] != 0)
                    return true;
        }
    }

private:
    std::string FPath;
    int FFd = -1;
};

} // namespace detail

// Runs `argv` (looked up on the PATH) for `seconds` in the current directory and environment,
// with SDL's disk driver writing to `pcm` and its output sent to /dev/null; then ends it
// politely (a player saves its settings), and hard after 3 s. `pcm` is removed before and after.
inline SoundRun RunWithDiskAudio(std::vector<std::string> argv, const std::string& pcm,
                                 double seconds) {
    using Clock = std::chrono::steady_clock;
    SoundRun run;
    ::unlink(pcm.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0 &&
            std::strncmp(*e, "SDL_DISKAUDIOFILE=", 18) != 0)
            env.emplace_back(*e);
    env.emplace_back("SDL_AUDIODRIVER=disk");
    env.emplace_back("SDL_DISKAUDIOFILE=" + pcm);
    std::vector<char*> cargv, cenv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int error = posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return run;
    run.started = true;

    detail::SoundWatch watch(pcm);
    const auto end = start + std::chrono::duration<double>(seconds);
    int status = 0;
    rusage usage{};
    bool exited = false;
    while (Clock::now() < end) {
        if (run.firstSoundMs < 0 && watch.Heard())
            run.firstSoundMs =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(run.firstSoundMs < 0 ? 1 : 50));
    }
    if (!exited) {
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 300 && !exited; ++i) {
            if (::wait4(pid, &status, WNOHANG, &usage) == pid)
                exited = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!exited) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
        }
    }
    ::unlink(pcm.c_str());
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakRssKb = usage.ru_maxrss;
    return run;
}

} // namespace orvanta::bench
