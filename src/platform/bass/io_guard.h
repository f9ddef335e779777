// The limits of one stream's blocking network calls: FFmpeg's interrupt callback ends an open or
// a read when the stream is being freed, when no bytes arrived for the no-data time, or at a hard
// deadline; host lookups, which FFmpeg cannot interrupt, are made here under the same limits.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace orvanta::bass {

class IoGuard {
public:
    using Clock = std::chrono::steady_clock;
    // Resolves a host name; blocks as long as the resolver takes.
    using Lookup = std::function<bool(const std::string& host)>;

    // `lookup` empty: the system resolver.
    IoGuard(const std::atomic<bool>& abort, std::chrono::milliseconds noData, Lookup lookup = {});
    IoGuard(const IoGuard&) = delete;
    IoGuard& operator=(const IoGuard&) = delete;

    AVIOInterruptCB Callback() { return AVIOInterruptCB{&IoGuard::Interrupt, this}; }

    // Restart the no-data clock; called before each blocking call.
    void Arm();
    void SetHardDeadline(Clock::time_point deadline) { FHard = deadline; }
    void ClearHardDeadline() { FHard = Clock::time_point::max(); }
    bool PastHardDeadline() const { return Clock::now() >= FHard; }

    // True when the blocking call in progress must end.
    bool ShouldStop();

    // True when `host` resolves before the no-data time, the deadline or the stream's end.
    bool ResolveHost(const std::string& host);

    // Sleeps for `delay` at most; false when the stream is being freed or past its deadline.
    bool Pause(std::chrono::milliseconds delay);

    std::chrono::milliseconds NoData() const { return FNoData; }

    // While it lives, bytes arriving on `io` count as data. FFmpeg closes a connection through
    // the interrupt callback too, so whoever owns `io` ends the watching before closing it:
    // declare the Watching after the io's owner.
    class Watching {
    public:
        Watching(IoGuard& guard, const AVIOContext& io);
        ~Watching();
        Watching(const Watching&) = delete;
        Watching& operator=(const Watching&) = delete;

    private:
        IoGuard& FGuard;
    };

private:
    static int Interrupt(void* self);

    const std::atomic<bool>& FAbort;
    const std::chrono::milliseconds FNoData;
    const Lookup FLookup;
    Clock::time_point FDeadline;
    Clock::time_point FHard = Clock::time_point::max();
    const AVIOContext* FIo = nullptr;
    std::int64_t FLastBytes = -1;
};

} // namespace orvanta::bass
