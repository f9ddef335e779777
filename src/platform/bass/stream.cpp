#include "platform/bass/stream.h"

#include <chrono>

#include "platform/bass/io_guard.h"
#include "platform/bass/media_source.h"
#include "platform/bass/playlist.h"
#include "platform/bass/reconnect_policy.h"
#include "platform/bass/url_policy.h"

namespace orvanta::bass {

namespace {

// Seconds of decoded audio kept ahead of the mixer: enough to ride out network jitter without
// holding much memory; when full the decoder waits and TCP slows the station down.
constexpr int kRingSeconds = 3;
constexpr std::size_t kPlaylistLimit = 256 * 1024;
// A playlist may name a playlist, once; one naming itself, or many others, must not turn a
// switch-on into a flood of requests.
constexpr int kPlaylistDepth = 2;
constexpr int kPlaylistFetches = 8;
constexpr std::size_t kMaxCandidates = 8;
// Start waits this much past the create limit for the thread to notice it, then tells it to stop.
constexpr auto kDeadlineGrace = std::chrono::milliseconds(300);
constexpr auto kRingPoll = std::chrono::milliseconds(10);
constexpr auto kTagPoll = std::chrono::milliseconds(500);

} // namespace

Stream::Stream(std::string url, int rate, const Tuning& tuning)
    : FUrl(std::move(url)), FRate(rate), FTuning(tuning),
      FRing(static_cast<std::size_t>(rate) * kRingSeconds) {}

Stream::~Stream() {
    Shutdown();
}

bool Stream::Start() {
    FDeadline = Clock::now() + FTuning.createLimit;
    FThread = std::thread([this] { Run(); });
    std::unique_lock lock(FLock);
    // Every blocking call of the thread keeps to the deadline; should one overrun it, it is
    // told to stop at once, and the stream has failed whatever it reaches meanwhile.
    const bool inTime = FWake.wait_until(lock, FDeadline + kDeadlineGrace,
                                         [this] { return FPhase != Phase::Opening; });
    if (!inTime)
        FAbort = true;
    FWake.wait(lock, [this] { return FPhase != Phase::Opening; });
    const bool ok = inTime && FPhase == Phase::Ready;
    lock.unlock();
    if (!ok)
        Shutdown();
    return ok;
}

void Stream::Shutdown() {
    {
        std::lock_guard lock(FLock);
        FAbort = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

StreamTags Stream::Tags() const {
    std::lock_guard lock(FLock);
    return FTags;
}

bool Stream::RefreshTags(StreamTags& tags) const {
    std::lock_guard lock(FLock);
    if (tags.name == FTags.name && tags.title == FTags.title)
        return false;
    // Assignment keeps the target's buffers when they are large enough.
    tags.name = FTags.name;
    tags.title = FTags.title;
    return true;
}

void Stream::SetPhase(Phase phase) {
    {
        std::lock_guard lock(FLock);
        FPhase = phase;
    }
    FWake.notify_all();
}

bool Stream::WaitAbortable(std::chrono::milliseconds delay) {
    std::unique_lock lock(FLock);
    return !FWake.wait_for(lock, delay, [this] { return FAbort.load(); });
}

void Stream::UpdateTags(const MediaSource& source, bool withName) {
    auto name = withName ? source.IcyName() : std::nullopt;
    auto title = source.StreamTitle();
    std::lock_guard lock(FLock);
    if (name)
        FTags.name = std::move(*name);
    if (title)
        FTags.title = std::move(*title);
}

std::vector<std::string> Stream::Candidates(const std::string& url, IoGuard& guard, int depth,
                                            PlaylistWalk& walk) {
    if (!LooksLikePlaylistUrl(url))
        return {url};
    if (walk.fetched.contains(url))
        return {}; // a playlist that names itself, or one met before
    if (depth >= kPlaylistDepth)
        return {url}; // too deep to read here; FFmpeg may still know it (HLS)
    if (walk.fetchesLeft <= 0)
        return {};
    walk.fetched.insert(url);
    --walk.fetchesLeft;
    int error = 0;
    const auto text = FetchText(url, guard, kPlaylistLimit, error);
    if (!text)
        return {};
    if (IsHlsPlaylist(*text))
        return {url};
    std::vector<std::string> out;
    for (const std::string& entry : ParsePlaylistEntries(*text)) {
        if (FAbort || guard.PastHardDeadline())
            break;
        const auto normalized = NormalizeStreamUrl(ResolveUrl(url, entry));
        if (!normalized)
            continue;
        for (std::string& nested : Candidates(*normalized, guard, depth + 1, walk)) {
            out.push_back(std::move(nested));
            if (out.size() >= kMaxCandidates)
                return out;
        }
    }
    return out;
}

std::unique_ptr<MediaSource> Stream::OpenAndDecode(const std::string& url, IoGuard& guard,
                                                   int& error, bool probe) {
    ++FConnections;
    auto source = MediaSource::Open(url, FRate, guard, error,
                                    probe ? MediaSource::Demuxing::Probe
                                          : MediaSource::Demuxing::ByContentType);
    if (!source)
        return nullptr;
    // The caller is told the stream works only once audio is actually in the ring.
    std::vector<float> frames;
    while (!FAbort) {
        frames.clear();
        const int n = source->Decode(frames);
        if (n < 0) {
            error = n;
            return nullptr;
        }
        if (n > 0) {
            PushAll(frames);
            return source;
        }
    }
    error = AVERROR_EXIT;
    return nullptr;
}

std::unique_ptr<MediaSource> Stream::OpenCandidate(const std::string& url, IoGuard& guard,
                                                   int& error) {
    auto source = OpenAndDecode(url, guard, error, false);
    // The server named a format its bytes are not in, or a live burst began where a probe
    // mistook it: one more connection, probed, while time is left.
    if (!source && IsUnrecognizedMedia(error) && !FAbort && !guard.PastHardDeadline())
        source = OpenAndDecode(url, guard, error, true);
    return source;
}

std::unique_ptr<MediaSource> Stream::OpenFirst(IoGuard& guard) {
    guard.SetHardDeadline(FDeadline);
    PlaylistWalk walk;
    walk.fetchesLeft = kPlaylistFetches;
    for (const std::string& candidate : Candidates(FUrl, guard, 0, walk)) {
        // A dead entry does not stop the next one from being tried, the overall limit does.
        if (FAbort || guard.PastHardDeadline())
            break;
        int error = 0;
        auto source = OpenCandidate(candidate, guard, error);
        if (source) {
            guard.ClearHardDeadline();
            FActiveUrl = candidate;
            return source;
        }
    }
    return nullptr;
}

bool Stream::PushAll(const std::vector<float>& frames) {
    const std::size_t total = frames.size() / 2;
    std::size_t done = 0;
    while (done < total) {
        done += FRing.Write(frames.data() + done * 2, total - done);
        if (done < total && !WaitAbortable(kRingPoll))
            return false;
    }
    return true;
}

int Stream::Pump(MediaSource& source) {
    std::vector<float> frames;
    auto nextTags = Clock::now();
    while (!FAbort) {
        frames.clear();
        const int n = source.Decode(frames);
        if (n < 0)
            return n;
        if (n > 0 && !PushAll(frames))
            break;
        if (Clock::now() >= nextTags) {
            UpdateTags(source, false);
            nextTags = Clock::now() + kTagPoll;
        }
    }
    return AVERROR_EXIT;
}

void Stream::Run() {
    IoGuard guard(FAbort, FTuning.noDataTimeout, FTuning.hostLookup);
    std::unique_ptr<MediaSource> source = OpenFirst(guard);
    if (!source) {
        SetPhase(Phase::Failed);
        return;
    }
    UpdateTags(*source, true);
    SetPhase(Phase::Ready);

    // A stream that has sounded is never given up while it lives: a 404 now is a mount waiting
    // for its source, a refused connection a server restarting.
    ReconnectPolicy policy(FTuning.reconnectFirst, FTuning.reconnectQuick,
                           FTuning.reconnectQuickFor, FTuning.reconnectPeriod);
    while (!FAbort) {
        if (source) {
            const int reason = Pump(*source);
            if (FAbort)
                break;
            const bool ended = reason == AVERROR_EOF && source->ReachedKnownEnd();
            source.reset();
            if (ended)
                break;
            policy.Dropped(Clock::now());
        }
        const auto wait = policy.Next() - Clock::now();
        if (wait > Clock::duration::zero() &&
            !WaitAbortable(std::chrono::ceil<std::chrono::milliseconds>(wait)))
            break;
        // A fresh request each time: FFmpeg's own reconnect would resume mid-body and cannot
        // tell a dead station from a hiccup.
        const auto start = Clock::now();
        guard.SetHardDeadline(start + FTuning.createLimit);
        int error = 0;
        source = OpenCandidate(FActiveUrl, guard, error);
        guard.ClearHardDeadline();
        if (source)
            UpdateTags(*source, true);
        else
            policy.Failed(start);
    }
    FFinished = true;
}

} // namespace orvanta::bass
