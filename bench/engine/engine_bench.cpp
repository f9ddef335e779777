// Measures the engine on one loopback 128 kbps MP3 station, next to ffplay and mpv:
//  - time from BASS_StreamCreateURL to the first audio handed to the device;
//  - for each player run as its own process on SDL's disk driver: time from start to the first
//    non-silent byte written, CPU seconds and peak RSS over the playing time;
//  - a long run of create/play/free cycles: time per cycle and what is left afterwards.
// Usage: orvanta_engine_bench [--seconds N] [--cycles N]   (defaults 30 and 1000)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "disk_audio_run.h"
#include "platform/bass/engine_extras.h"
#include "stream_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Converts any steady-clock span to fractional milliseconds, so sub-millisecond times keep their
// fraction in the printed figures.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Counts directory entries; the cycle test uses it on /proc/self/task for threads and
// /proc/self/fd for open descriptors, taken before and after the loop.
std::size_t Entries(const char* dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

// Reads the "VmRSS:" line of /proc/self/status; atol skips the spaces after the label and stops at
// " kB", so "VmRSS:   5120 kB" gives 5120. Returns 0 if the line is not found.
long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t start = 0;
    // Splits PATH on ':' and tries each directory in turn, e.g. "/usr/bin:/bin" checks
    // /usr/bin/tool, then /bin/tool. Empty components are skipped; an unset or empty PATH finds
    // nothing.
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0)
            return true;
        // The last component has no ':' after it, so find gives npos and the loop ends after
        // checking it.
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

// Offset of the first non-zero byte written so far, if any.
struct Run {
    std::string name;
    bool ok = false;
    double firstSoundMs = -1;
    double cpuSeconds = 0;
    long peakRssKb = 0;
};

// Runs `argv` for `seconds` with SDL writing its audio to a file, then ends it.
Run Measure(const std::string& name, std::vector<std::string> argv, int seconds) {
    // Each player gets its own PCM file named after it, so one run's file never feeds another's
    // first-sound check.
    const orvanta::bench::SoundRun sound = orvanta::bench::RunWithDiskAudio(
        std::move(argv), "/tmp/orvanta_bench_" + name + ".raw", seconds);
    // ok means a non-zero sample was seen; a player that started but stayed silent counts as
    // failed in the table.
    return Run{name, sound.firstSoundMs >= 0, sound.firstSoundMs, sound.cpuSeconds,
               sound.peakRssKb};
}

orvanta::test::Route Station() {
    orvanta::test::Route route;
    route.file = std::string(ORVANTA_FIXTURES_DIR) + "/tone_1k_stereo.mp3";
    route.icyName = "Bench FM";
    // 16000 bytes per second times 8 bits is 128000 bits per second.
    route.bytesPerSecond = 16000; // 128 kbps
    // A burst of 16000 bytes is one second of audio at this rate, sent at once before the
    // real-time pace begins.
    route.burstBytes = 16000;
    return route;
}

// The child that plays for the CPU and memory figures; with `ticks` it also makes the reads the
// program's meters and spectrum make.
int PlayChild(const char* url, int seconds, bool ticks) {
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr))
        return 1;
    const HSTREAM stream = BASS_StreamCreateURL(url, 0, 0, nullptr, nullptr);
    if (!stream || !BASS_ChannelPlay(stream, FALSE))
        return 2;
    // What the program does on its ticks: volume every 20 ms, levels and spectrum every 10 ms.
    float fft[513];
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // Without ticks the child just sleeps to the end; the loop below then finds the deadline
    // passed and runs no iterations.
    if (!ticks)
        std::this_thread::sleep_until(end);
    for (int tick = 0; Clock::now() < end; ++tick) {
        // Ticks are 10 ms apart, so setting the volume on even ticks makes it every 20 ms.
        if (tick % 2 == 0)
            BASS_SetVolume(0.8f);
        for (int i = 0; i < 14; ++i)
            BASS_ChannelGetLevel(stream);
        BASS_ChannelGetData(stream, fft, BASS_DATA_FFT1024);
        std::this_thread::sleep_for(milliseconds(10));
    }
    BASS_Free();
    return 0;
}

void FirstAudioInProcess(const std::string& url) {
    std::filesystem::remove("/tmp/orvanta_bench_inproc.raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/tmp/orvanta_bench_inproc.raw", 1);
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
        std::printf("engine: BASS_Init failed\n");
        return;
    }
    std::vector<double> create, first;
    for (int i = 0; i < 10; ++i) {
        const auto t0 = Clock::now();
        const HSTREAM stream = BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr);
        const auto t1 = Clock::now();
        BASS_ChannelPlay(stream, FALSE);
        std::optional<Clock::time_point> heard;
        // Waits until the engine reports the time of its first audio, giving up 2 s after create
        // returned; a stream of 0 skips the wait, leaves heard empty, and that run is not counted.
        while (stream && !(heard = orvanta::bass::FirstAudioTime(stream)) &&
               Clock::now() - t1 < std::chrono::seconds(2))
            std::this_thread::sleep_for(milliseconds(1));
        if (heard) {
            create.push_back(Ms(t1 - t0));
            // Measured from t0, so the first-audio figure includes the time spent inside create.
            first.push_back(Ms(*heard - t0));
        }
        BASS_StreamFree(stream);
    }
    BASS_Free();
    std::filesystem::remove("/tmp/orvanta_bench_inproc.raw");
    if (first.empty()) {
        std::printf("engine: no stream played\n");
        return;
    }
    std::sort(create.begin(), create.end());
    std::sort(first.begin(), first.end());
    // The median is element size/2 of the sorted list: with 10 runs, index 5, the upper of the two
    // middle values.
    std::printf("engine, BASS_StreamCreateURL returns:        median %6.1f ms, max %6.1f ms\n",
                create[create.size() / 2], create.back());
    std::printf("engine, create to first audio to the device: median %6.1f ms, max %6.1f ms "
                "(%zu runs)\n",
                first[first.size() / 2], first.back(), first.size());
}

void Cycles(const std::string& url, int cycles) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Device 0 together with SDL's dummy driver keeps this test off any audio output; only create,
    // play and free are timed.
    if (!BASS_Init(0, 44100, 0, nullptr, nullptr))
        return;
    // One cycle first so one-time library set-up is not counted.
    BASS_StreamFree(BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr));
    // The pause lets threads and connections from the warm-up cycle wind down before the baseline
    // is taken.
    std::this_thread::sleep_for(milliseconds(200));
    const std::size_t threads = Entries("/proc/self/task");
    const std::size_t fds = Entries("/proc/self/fd");
    const long rss = RssKb();
    int failed = 0;
    const auto start = Clock::now();
    for (int i = 0; i < cycles; ++i) {
        const HSTREAM stream = BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr);
        // A failed create still goes through play and free, so each cycle costs roughly the same
        // and the count shows how many failed.
        failed += stream == 0;
        BASS_ChannelPlay(stream, FALSE);
        BASS_StreamFree(stream);
    }
    const double total = Ms(Clock::now() - start);
    std::this_thread::sleep_for(milliseconds(500)); // the server closes its side
    std::printf("engine, %d create/play/free cycles: %.1f ms each, %d failed; threads %zu -> %zu, "
                "descriptors %zu -> %zu, RSS %ld -> %ld kB\n",
                cycles, total / cycles, failed, threads, Entries("/proc/self/task"), fds,
                Entries("/proc/self/fd"), rss, RssKb());
    BASS_Free();
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 30;
    int cycles = 1000;
    // Arguments are read in pairs. A child started as "--play URL --seconds N" finds --play at i =
    // 1 and its seconds at argv[4]; with no fourth argument it plays 30 s.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--play" || flag == "--play-ticks")
            return PlayChild(argv[i + 1], i + 3 < argc ? std::atoi(argv[i + 3]) : 30,
                             flag == "--play-ticks");
        if (flag == "--seconds")
            seconds = std::atoi(argv[i + 1]);
        else if (flag == "--cycles")
            cycles = std::atoi(argv[i + 1]);
    }

    orvanta::test::StreamServer server;
    server.Add("/live.mp3", Station());
    const std::string url = server.Url("/live.mp3");
    std::printf("station: %s (128 kbps MP3, 1 s burst then real time)\n\n", url.c_str());

    FirstAudioInProcess(url);

    std::vector<Run> runs;
    // The program re-runs itself as the child player, so its figures come from a separate process
    // just like ffplay and mpv.
    runs.push_back(Measure(
        "orvanta", {argv[0], "--play", url, "--seconds", std::to_string(seconds)}, seconds));
    runs.push_back(Measure("orvanta+ui",
                           {argv[0], "--play-ticks", url, "--seconds", std::to_string(seconds)},
                           seconds));
    // External players are measured only when they are installed, so the table may have two to
    // four rows.
    if (OnPath("ffplay"))
        runs.push_back(Measure(
            "ffplay", {"ffplay", "-nodisp", "-autoexit", "-loglevel", "quiet", url}, seconds));
    if (OnPath("mpv"))
        runs.push_back(
            Measure("mpv", {"mpv", "--no-video", "--no-config", "--ao=sdl", "--really-quiet", url},
                    seconds));

    std::printf("\n(orvanta+ui also makes the program's 14 level reads and one spectrum read "
                "every 10 ms)\n%-10s %22s %12s %14s\n",
                "player", "start to first sound", "CPU seconds", "peak RSS (MB)");
    for (const Run& run : runs) {
        if (!run.ok) {
            std::printf("%-10s %22s\n", run.name.c_str(), "no sound (failed)");
            continue;
        }
        // peakRssKb is in kilobytes; dividing by 1024 prints megabytes.
        std::printf("%-10s %19.1f ms %12.2f %14.1f\n", run.name.c_str(), run.firstSoundMs,
                    run.cpuSeconds, run.peakRssKb / 1024.0);
    }
    // The plain "orvanta" run is always pushed first, so it is the front element.
    const Run& ours = runs.front();
    // Starting at index 2 skips both of our own runs, so only ffplay and mpv, when present, are
    // compared. A ratio below 1 means orvanta used less than that player.
    for (std::size_t i = 2; i < runs.size(); ++i) {
        const Run& peer = runs[i];
        if (!ours.ok || !peer.ok)
            continue;
        std::printf("orvanta/%s: first sound %.2f, CPU %.2f, peak RSS %.2f\n", peer.name.c_str(),
                    ours.firstSoundMs / peer.firstSoundMs, ours.cpuSeconds / peer.cpuSeconds,
                    static_cast<double>(ours.peakRssKb) / peer.peakRssKb);
    }
    std::printf("\n");
    // The cycle test runs last, after every child process has ended.
    Cycles(url, cycles);
    return 0;
}
