// A station being received: its own thread connects, decodes into a bounded ring, and
// reconnects when a live stream drops, for as long as the stream lives. Freeing the stream stops
// and joins that thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/bass/engine_extras.h"
#include "platform/bass/pcm_ring.h"

namespace orvanta::bass {

class MediaSource;
class IoGuard;

class Stream {
public:
    Stream(std::string url, int rate, const Tuning& tuning);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Connects, probes and decodes the first audio; blocks until then, never longer than the
    // create limit. False on failure.
    bool Start();
    // Stops the thread and waits for it; safe to call more than once.
    void Shutdown();

    PcmRing& Ring() { return FRing; }
    // No more audio will come: a resource of known size was played to its end.
    bool Finished() const { return FFinished.load(); }
    StreamTags Tags() const;
    // Copies the tags into `tags` when they differ from it; true when they did.
    bool RefreshTags(StreamTags& tags) const;
    int Connections() const { return FConnections.load(); }

private:
    enum class Phase { Opening, Ready, Failed };
    using Clock = std::chrono::steady_clock;

    // What the playlists met while resolving the station's address have cost so far.
    struct PlaylistWalk {
        std::set<std::string> fetched;
        int fetchesLeft = 0;
    };

    void Run();
    std::unique_ptr<MediaSource> OpenFirst(IoGuard& guard);
    // Opens `url` and decodes its first audio.
    std::unique_ptr<MediaSource> OpenCandidate(const std::string& url, IoGuard& guard, int& error);
    std::unique_ptr<MediaSource> OpenAndDecode(const std::string& url, IoGuard& guard, int& error,
                                               bool probe);
    std::vector<std::string> Candidates(const std::string& url, IoGuard& guard, int depth,
                                        PlaylistWalk& walk);
    // Decodes until the connection ends; returns FFmpeg's reason.
    int Pump(MediaSource& source);
    bool PushAll(const std::vector<float>& frames);
    void UpdateTags(const MediaSource& source, bool withName);
    bool WaitAbortable(std::chrono::milliseconds delay);
    void SetPhase(Phase phase);

    const std::string FUrl;
    const int FRate;
    const Tuning FTuning;
    PcmRing FRing;
    std::atomic<bool> FAbort{false};
    std::atomic<bool> FFinished{false};
    std::atomic<int> FConnections{0};
    std::string FActiveUrl;
    Clock::time_point FDeadline{}; // of the creation, set by Start

    mutable std::mutex FLock; // guards the fields below
    std::condition_variable FWake;
    Phase FPhase = Phase::Opening;
    StreamTags FTags;

    std::thread FThread;
};

} // namespace orvanta::bass
