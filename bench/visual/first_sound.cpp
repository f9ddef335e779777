// Times one player from process start to its first sound: the player runs with SDL's disk
// driver, and the first non-zero byte in the file it writes is the first sound. Runs it for a
// while after that, ends it, and prints one line:
//   <ms to first sound, -1 if none> <CPU seconds> <peak RSS in kB>
// Usage: bench_first_sound SECONDS PCMFILE COMMAND [ARGS...]
// The player's output goes to /dev/null; it starts in the current directory with the current
// environment (DISPLAY included) plus the disk driver's two variables.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Scans what was written since the last call; true once a non-zero byte has appeared.
class SoundWatch {
public:
    explicit SoundWatch(std::string path) : FPath(std::move(path)) {}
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

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SECONDS PCMFILE COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const std::string pcm = argv[2];
    ::unlink(pcm.c_str());

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0 &&
            std::strncmp(*e, "SDL_DISKAUDIOFILE=", 18) != 0)
            env.emplace_back(*e);
    env.emplace_back("SDL_AUDIODRIVER=disk");
    env.emplace_back("SDL_DISKAUDIOFILE=" + pcm);
    std::vector<char*> cenv;
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int error = posix_spawnp(&pid, argv[3], &actions, nullptr, argv + 3, cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[3], std::strerror(error));
        return 1;
    }

    SoundWatch watch(pcm);
    double firstMs = -1;
    const auto end = start + std::chrono::duration<double>(seconds);
    int status = 0;
    rusage usage{};
    bool exited = false;
    while (Clock::now() < end) {
        if (firstMs < 0 && watch.Heard())
            firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (::wait4(pid, &status, WNOHANG, &usage) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(firstMs < 0 ? 1 : 50));
    }
    if (!exited) {
        // A polite end first (the player saves its settings), then a hard one.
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
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("%.1f %.3f %ld\n", firstMs, cpu, usage.ru_maxrss);
    return 0;
}
