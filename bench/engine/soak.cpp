// Switch-ons against a real station, as the player makes them: free, pause 100 ms, create, play.
//   orvanta_engine_soak --count N URL    N switch-ons; each must be heard within 3 s of the call
//   orvanta_engine_soak --watch S URL    one stream for S seconds; prints when it falls silent
//                                        and when it is heard again (wall-clock milliseconds)
// Plays on the engine's "no sound" device, which consumes audio in real time, and judges what
// was heard by the level readings. Measures and reports; the exit code says whether all sounded.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/bass.h"
#include "platform/bass/engine_extras.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
constexpr DWORD kFailure = 0xFFFFFFFF;
constexpr DWORD kHeardLevel = 1000; // of 32768: well above silence, well below any real station

bool Sounding(HSTREAM stream) {
    const DWORD level = BASS_ChannelGetLevel(stream);
    return level != kFailure && std::max(level & 0xFFFF, level >> 16) > kHeardLevel;
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

long long WallMs() {
    return std::chrono::duration_cast<milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int Count(const char* url, int count) {
    std::vector<double> creates;
    std::vector<double> heard;
    int failedCreate = 0;
    int silent = 0;
    HSTREAM stream = 0;
    for (int i = 0; i < count; ++i) {
        if (stream)
            BASS_StreamFree(stream);
        std::this_thread::sleep_for(milliseconds(100));
        const auto start = Clock::now();
        stream = BASS_StreamCreateURL(url, 0, 0, nullptr, nullptr);
        creates.push_back(Ms(Clock::now() - start));
        if (!stream) {
            ++failedCreate;
            std::printf("switch-on %d: no stream after %.0f ms\n", i + 1, creates.back());
            continue;
        }
        BASS_ChannelPlay(stream, FALSE);
        const auto limit = start + std::chrono::seconds(3);
        while (!Sounding(stream) && Clock::now() < limit)
            std::this_thread::sleep_for(milliseconds(5));
        if (Sounding(stream)) {
            heard.push_back(Ms(Clock::now() - start));
        } else {
            ++silent;
            std::printf("switch-on %d: created but silent\n", i + 1);
        }
        if ((i + 1) % 100 == 0)
            std::printf("%d switch-ons, %d sounded\n", i + 1, static_cast<int>(heard.size()));
        std::fflush(stdout);
    }
    if (stream)
        BASS_StreamFree(stream);
    const auto pct = [](std::vector<double> v, double p) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1,
                          static_cast<std::size_t>(p * static_cast<double>(v.size())))];
    };
    std::printf("switch-ons: %d, sounded: %zu, no stream: %d, silent: %d\n", count, heard.size(),
                failedCreate, silent);
    std::printf("create ms: median %.0f, p99 %.0f, max %.0f; heard after ms: median %.0f, p99 "
                "%.0f, max %.0f\n",
                pct(creates, 0.5), pct(creates, 0.99), pct(creates, 1.0), pct(heard, 0.5),
                pct(heard, 0.99), pct(heard, 1.0));
    return static_cast<int>(heard.size()) == count ? 0 : 1;
}

int Watch(const char* url, int seconds) {
    const HSTREAM stream = BASS_StreamCreateURL(url, 0, 0, nullptr, nullptr);
    if (!stream) {
        std::printf("no stream\n");
        return 1;
    }
    BASS_ChannelPlay(stream, FALSE);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    bool was = false;
    // Short dips inside a station's own audio are not outages: silence must last 300 ms.
    Clock::time_point quietSince{};
    while (Clock::now() < end) {
        const bool now = Sounding(stream);
        if (now) {
            quietSince = {};
            if (!was)
                std::printf("%lld heard\n", WallMs());
            was = true;
        } else if (was) {
            if (quietSince == Clock::time_point{})
                quietSince = Clock::now();
            else if (Clock::now() - quietSince > milliseconds(300)) {
                std::printf("%lld silent\n", WallMs() - std::chrono::duration_cast<milliseconds>(
                                                            Clock::now() - quietSince)
                                                            .count());
                was = false;
            }
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(milliseconds(10));
    }
    std::printf("connections %d\n", orvanta::bass::ConnectionCount(stream));
    BASS_StreamFree(stream);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 ||
        (std::strcmp(argv[1], "--count") != 0 && std::strcmp(argv[1], "--watch") != 0)) {
        std::fprintf(stderr, "usage: %s --count N URL | --watch SECONDS URL\n", argv[0]);
        return 2;
    }
    if (!BASS_Init(0, 44100, 0, nullptr, nullptr)) {
        std::fprintf(stderr, "BASS_Init failed\n");
        return 2;
    }
    const int n = std::atoi(argv[2]);
    const int result = std::strcmp(argv[1], "--count") == 0 ? Count(argv[3], n) : Watch(argv[3], n);
    BASS_Free();
    return result;
}
