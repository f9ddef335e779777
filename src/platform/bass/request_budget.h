// FFmpeg's HLS reader fetches playlists and segments on its own. A playlist that names itself, or
// segments that fail at once, would make it refetch without pause, thousands of requests a
// minute. Its requests go through here: a few at once, then a steady trickle, and each host is
// looked up under the stream's limits before FFmpeg's own, uninterruptible, lookup.
#pragma once

#include <chrono>

extern "C" {
#include <libavformat/avformat.h>
}

namespace orvanta::bass {

class IoGuard;

class RequestBudget {
public:
    using Clock = std::chrono::steady_clock;

    // Up to `burst` requests at once, then `perSecond` on average.
    RequestBudget(IoGuard& guard, int burst, double perSecond);
    RequestBudget(const RequestBudget&) = delete;
    RequestBudget& operator=(const RequestBudget&) = delete;

    // Routes the nested opens of `format` through this budget, which must outlive it.
    void Install(AVFormatContext& format);

    // Waits for the next request's turn; false when the stream is being freed or out of time.
    bool Take();

private:
    using OpenFn = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);
    static int Open(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                    AVDictionary** options);

    IoGuard& FGuard;
    const double FBurst;
    const double FPerSecond;
    double FTokens;
    Clock::time_point FRefilled;
    OpenFn FOriginal = nullptr;
};

} // namespace orvanta::bass
