/*
 * Decides when a stream's blocking calls must end: the stream is being freed, no bytes arrived
 * within the no-data time, or the hard deadline is past. The no-data deadline moves forward
 * whenever bytes_read of the watched AVIOContext changes, and Watching sets and clears that
 * context. ResolveHost and Pause apply the same limits outside FFmpeg.
 */
#include "platform/bass/io_guard.h"

#include <algorithm>
#include <thread>

#include "platform/bass/host_lookup.h"

namespace orvanta::bass {

namespace {

constexpr auto kPausePoll = std::chrono::milliseconds(10);

} // namespace

IoGuard::IoGuard(const std::atomic<bool>& abort, std::chrono::milliseconds noData, Lookup lookup)
    : FAbort(abort), FNoData(noData), FLookup(std::move(lookup)), FDeadline(Clock::now() + noData) {
}

void IoGuard::Arm() {
    FDeadline = Clock::now() + FNoData;
    // With -1, the first poll treats any byte count as new and pushes the deadline forward.
    FLastBytes = -1;
}

int IoGuard::Interrupt(void* self) {
    return static_cast<IoGuard*>(self)->ShouldStop() ? 1 : 0;
}

bool IoGuard::ShouldStop() {
    if (FAbort.load(std::memory_order_relaxed))
        return true;
    const Clock::time_point now = Clock::now();
    // For example, with noData 5000 ms, bytes_read going from 4096 to 8192 moves the deadline to
    // now plus 5000 ms.
    if (FIo && FIo->bytes_read != FLastBytes) {
        FLastBytes = FIo->bytes_read;
        FDeadline = now + FNoData;
    }
    return now >= FDeadline || now >= FHard;
}

bool IoGuard::ResolveHost(const std::string& host) {
    const Clock::time_point now = Clock::now();
    // The earlier limit wins: noData 5000 ms with the hard deadline 2000 ms away gives 2000 ms.
    const Clock::time_point end = std::min(now + FNoData, FHard);
    if (end <= now)
        return false;
    // Rounded up so that a remainder under a millisecond does not become a zero limit.
    const auto limit = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    return HostResolvesWithin(host, limit, FLookup,
                              [this] { return FAbort.load(std::memory_order_relaxed); });
}

bool IoGuard::Pause(std::chrono::milliseconds delay) {
    const Clock::time_point end = Clock::now() + delay;
    for (;;) {
        if (FAbort.load(std::memory_order_relaxed) || PastHardDeadline())
            return false;
        const Clock::time_point now = Clock::now();
        if (now >= end)
            return true;
        // Sleeps in steps of at most 10 ms, so a free or a deadline is noticed soon.
        std::this_thread::sleep_for(std::min<Clock::duration>(kPausePoll, end - now));
    }
}

IoGuard::Watching::Watching(IoGuard& guard, const AVIOContext& io) : FGuard(guard) {
    FGuard.FIo = &io;
    FGuard.FLastBytes = -1;
}

IoGuard::Watching::~Watching() {
    FGuard.FIo = nullptr;
}

} // namespace orvanta::bass
