/*
 * Mixes station streams and looped sample buffers for the output device's callback. Channels are
 * owned by a map keyed by handle. FPlaying holds raw pointers to the ones being mixed, so Free and
 * Stop take them out under FLock before a channel can go away. The device thread calls Mix, which
 * under that lock pulls each playing channel a chunk at a time, applies its gain, records it in
 * its history and sums it: stations scaled by the master volume, loops not. Level and Spectrum
 * read that history back at the position estimated to be audible now: the frames handed to the
 * device, minus the assumed latency.
 */
#include "platform/bass/engine.h"

#include <algorithm>

#include "platform/bass/level_meter.h"
#include "platform/bass/stream.h"

namespace orvanta::bass {

namespace {

// Mixing works in chunks of this many frames so its buffers never grow on the device thread.
constexpr int kChunkFrames = 1024;
// Frames of a stream's past output kept for level and spectrum readings: the FFT window plus
// generous room for device latency.
constexpr std::size_t kHistoryFrames = 16384;

} // namespace

// A channel holds either a station stream or a loop buffer, never both.
struct Engine::Channel {
    explicit Channel(std::unique_ptr<Stream> s) : stream(std::move(s)), history(kHistoryFrames) {}
    explicit Channel(std::vector<float> frames)
        : loop(std::move(frames)), history(kHistoryFrames) {}
    std::unique_ptr<Stream> stream; // a station; empty for a loop
    std::vector<float> loop;        // interleaved stereo, played over and over
    std::size_t loopFrame = 0;      // next frame of the loop to play
    PlayHistory history;
    bool playing = false;
    // After running dry the channel waits for a cushion of audio, so a slow network gives
    // clean gaps instead of crackle.
    bool refilling = false;
    // Set on the first pull that yields audio; a loop sets it on its first pull.
    std::optional<Clock::time_point> firstAudio;
    // The channel's own gain, moving in a straight line to `gainTarget` over the next
    // `slideLeft` frames. Double, so a minute-long slide ends where it was sent.
    double gain = 1.0;
    double gainTarget = 1.0;
    std::uint64_t slideLeft = 0;

    bool IsLoop() const { return !stream; }
    // A station is finished only once its decoder is done and its ring is empty. A loop never
    // finishes.
    bool Finished() const {
        return stream && stream->Finished() && stream->Ring().Available() == 0;
    }
};

// The mix, stream and loop buffers each hold one chunk of stereo samples. FReadWindow holds the
// larger of one FFT window and 20 ms of frames (960 at 48000 Hz), in stereo.
Engine::Engine(int rate, bool mono)
    : FRate(rate), FMono(mono), FMixBuffer(kChunkFrames * 2), FStreamBuffer(kChunkFrames * 2),
      FOwnLevelBuffer(kChunkFrames * 2),
      FReadWindow(std::max<std::size_t>(Fft1024::kSize, static_cast<std::size_t>(rate) / 50) * 2),
      FMonoWindow(Fft1024::kSize) {}

// Create gives null when the device cannot open or the FFT is not usable. The device callback
// captures the raw engine pointer.
std::unique_ptr<Engine> Engine::Create(int device, int rate, bool mono) {
    std::unique_ptr<Engine> engine(new Engine(rate, mono));
    Engine* self = engine.get();
    engine->FDevice = OutputDevice::Open(
        device, rate, mono ? 1 : 2, [self](float* out, int frames) { self->Mix(out, frames); });
    if (!engine->FDevice || !engine->FFft.Ok())
        return nullptr;
    std::lock_guard lock(engine->FLock);
    engine->FBufferFrames = engine->FDevice->BufferFrames();
    // SDL 2.26 cannot report the device latency: count the buffer just handed over plus one
    // more queued in the device or sound server.
    engine->FLatencyFrames = engine->FBufferFrames * 2;
    return engine;
}

// The device is released before the streams are shut down. The channels themselves go with the map
// afterwards.
Engine::~Engine() {
    FDevice.reset();
    for (auto& [handle, channel] : FChannels)
        if (channel->stream)
            channel->stream->Shutdown();
}

// The channel is built outside the lock, so the device thread waits only for the insertion.
void Engine::Add(HSTREAM handle, std::unique_ptr<Stream> stream) {
    auto channel = std::make_unique<Channel>(std::move(stream));
    std::lock_guard lock(FLock);
    FChannels.emplace(handle, std::move(channel));
}

void Engine::AddLoop(HSTREAM handle, std::vector<float> frames) {
    auto channel = std::make_unique<Channel>(std::move(frames));
    std::lock_guard lock(FLock);
    FChannels.emplace(handle, std::move(channel));
}

Engine::Channel* Engine::Find(DWORD handle) {
    const auto it = FChannels.find(handle);
    return it == FChannels.end() ? nullptr : it->second.get();
}

// The pointer is also erased from FPlaying, so Mix never reaches a freed channel. The channel
// itself is destroyed when this function returns, outside the lock.
bool Engine::Free(DWORD handle) {
    std::unique_ptr<Channel> channel;
    {
        std::lock_guard lock(FLock);
        const auto it = FChannels.find(handle);
        if (it == FChannels.end())
            return false;
        channel = std::move(it->second);
        FChannels.erase(it);
        std::erase(FPlaying, channel.get());
    }
    // Outside the lock: joining the decoder may take a network poll interval.
    if (channel->stream)
        channel->stream->Shutdown();
    return true;
}

// A finished station cannot be played again. A repeated Play does not add the channel to FPlaying
// twice.
bool Engine::Play(DWORD handle) {
    std::lock_guard lock(FLock);
    Channel* channel = Find(handle);
    if (!channel)
        return false;
    if (channel->Finished())
        return false;
    if (!channel->playing) {
        channel->playing = true;
        FPlaying.push_back(channel);
    }
    return true;
}

// The loop position, the ring contents and the refilling state are kept, so a later Play resumes
// where it stopped.
bool Engine::Stop(DWORD handle) {
    std::lock_guard lock(FLock);
    Channel* channel = Find(handle);
    if (!channel)
        return false;
    channel->playing = false;
    std::erase(FPlaying, channel);
    return true;
}

void Engine::SetVolume(float volume) {
    std::lock_guard lock(FLock);
    FVolume = volume;
}

bool Engine::SetGain(DWORD handle, float gain) {
    return SlideGain(handle, gain, 0);
}

// A new slide starts from the gain the channel has at that moment; 0 frames jumps straight to the
// target.
bool Engine::SlideGain(DWORD handle, float gain, std::uint64_t frames) {
    std::lock_guard lock(FLock);
    Channel* channel = Find(handle);
    if (!channel)
        return false;
    channel->gainTarget = gain;
    channel->slideLeft = frames;
    if (frames == 0)
        channel->gain = gain;
    return true;
}

std::optional<float> Engine::Gain(DWORD handle) {
    std::lock_guard lock(FLock);
    Channel* channel = Find(handle);
    if (!channel)
        return std::nullopt;
    return static_cast<float>(channel->gain);
}

// The device buffer is split into chunks of at most kChunkFrames. With stereo and 1500 frames, the
// chunks are 1024 frames at out and 476 frames at out + 2048.
void Engine::Mix(float* out, int frames) {
    const int channels = FMono ? 1 : 2;
    std::lock_guard lock(FLock);
    for (int done = 0; done < frames;) {
        const int n = std::min(kChunkFrames, frames - done);
        MixChunk(out + static_cast<std::ptrdiff_t>(done) * channels, n);
        done += n;
    }
    FLastRender = Clock::now();
}

// Fills FStreamBuffer with `frames` stereo frames for one channel. Shortfalls are filled with
// silence.
void Engine::Pull(Channel& channel, int frames) {
    const std::size_t wanted = static_cast<std::size_t>(frames);
    if (channel.IsLoop()) {
        const std::size_t length = channel.loop.size() / 2;
        // Wraps around the loop, which must not be empty. For a 300-frame loop at frame 250 with
        // 100 wanted, 50 frames are copied, then it wraps, then 50 more, leaving loopFrame at 50.
        for (std::size_t done = 0; done < wanted;) {
            const std::size_t n = std::min(wanted - done, length - channel.loopFrame);
            std::copy_n(channel.loop.begin() + static_cast<std::ptrdiff_t>(channel.loopFrame * 2),
                        n * 2, FStreamBuffer.begin() + static_cast<std::ptrdiff_t>(done * 2));
            done += n;
            channel.loopFrame = (channel.loopFrame + n) % length;
        }
        if (!channel.firstAudio)
            channel.firstAudio = Clock::now();
        return;
    }
    Stream& stream = *channel.stream;
    PcmRing& ring = stream.Ring();
    // One fifth of a second: 9600 frames at 48000 Hz.
    const std::size_t cushion = static_cast<std::size_t>(FRate) / 5;
    std::size_t got = 0;
    if (channel.refilling && (ring.Available() >= cushion || stream.Finished()))
        channel.refilling = false;
    if (!channel.refilling)
        got = ring.Read(FStreamBuffer.data(), wanted);
    std::fill(FStreamBuffer.begin() + static_cast<std::ptrdiff_t>(got * 2),
              FStreamBuffer.begin() + static_cast<std::ptrdiff_t>(wanted * 2), 0.0f);
    // An underrun on a live stream starts refilling; a finished stream just plays out its tail.
    if (got < wanted && !stream.Finished())
        channel.refilling = true;
    if (got > 0 && !channel.firstAudio)
        channel.firstAudio = Clock::now();
}

void Engine::MixChunk(float* out, int frames) {
    const std::size_t samples = static_cast<std::size_t>(frames) * 2;
    std::fill_n(FMixBuffer.begin(), samples, 0.0f);
    std::fill_n(FOwnLevelBuffer.begin(), samples, 0.0f);
    for (Channel* channel : FPlaying) {
        Pull(*channel, frames);
        // Each frame moves the gain by the remaining distance over the frames left, so the target
        // is hit exactly. From 1 toward 0 over 4 frames the gain goes 0.75, 0.5, 0.25, 0.
        if (channel->gain != 1.0 || channel->slideLeft > 0) {
            for (std::size_t i = 0; i < samples; i += 2) {
                if (channel->slideLeft > 0) {
                    channel->gain += (channel->gainTarget - channel->gain) /
                                     static_cast<double>(channel->slideLeft);
                    --channel->slideLeft;
                }
                const float g = static_cast<float>(channel->gain);
                FStreamBuffer[i] *= g;
                FStreamBuffer[i + 1] *= g;
            }
        }
        // The downmix happens before the history is written, so meters read what is actually
        // played.
        if (FMono) {
            for (std::size_t i = 0; i < samples; i += 2)
                FStreamBuffer[i] = FStreamBuffer[i + 1] =
                    0.5f * (FStreamBuffer[i] + FStreamBuffer[i + 1]);
        }
        // FHanded is the output index of this chunk's first frame, which ties the history to
        // HeardPosition.
        channel->history.Append(FStreamBuffer.data(), static_cast<std::size_t>(frames), FHanded);
        // Loops skip the master volume and are added in unscaled.
        std::vector<float>& target = channel->IsLoop() ? FOwnLevelBuffer : FMixBuffer;
        for (std::size_t i = 0; i < samples; ++i)
            target[i] += FStreamBuffer[i];
    }
    const float volume = FVolume;
    if (FMono) {
        for (int i = 0; i < frames; ++i) {
            const std::size_t k = static_cast<std::size_t>(i) * 2;
            // After the downmix both sides of each pair are equal, so the left sample stands for
            // the frame.
            out[i] = std::clamp(FMixBuffer[k] * volume + FOwnLevelBuffer[k], -1.0f, 1.0f);
        }
    } else {
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = std::clamp(FMixBuffer[i] * volume + FOwnLevelBuffer[i], -1.0f, 1.0f);
    }
    FHanded += static_cast<std::uint64_t>(frames);
}

// Example at 48000 Hz: with 100000 frames handed, 2048 frames of latency and 10 ms since the last
// callback (480 frames), the result is 98432. Early on the sum is negative and 0 is returned.
std::uint64_t Engine::HeardPosition() const {
    // Between device callbacks the device keeps playing: advance by the elapsed time, at most
    // one buffer, so readings move smoothly rather than in buffer-sized steps.
    std::int64_t elapsed = 0;
    if (FLastRender != Clock::time_point{}) {
        const double seconds = std::chrono::duration<double>(Clock::now() - FLastRender).count();
        elapsed =
            std::clamp<std::int64_t>(static_cast<std::int64_t>(seconds * FRate), 0, FBufferFrames);
    }
    const std::int64_t heard = static_cast<std::int64_t>(FHanded) - FLatencyFrames + elapsed;
    return heard > 0 ? static_cast<std::uint64_t>(heard) : 0;
}

bool Engine::Audible(const Channel& channel) const {
    return channel.playing && !channel.Finished();
}

std::optional<std::uint32_t> Engine::Level(DWORD handle) {
    std::lock_guard lock(FLock);
    Channel* channel = Find(handle);
    if (!channel || !Audible(*channel))
        return std::nullopt;
    const std::uint64_t heard = HeardPosition();
    // Readings are cached per millisecond of audio (48 frames at 48000 Hz). A repeat call for the
    // same handle in the same slot returns the cached word.
    const std::uint64_t slot =
        heard / std::max<std::uint64_t>(1, static_cast<std::uint64_t>(FRate) / 1000);
    if (FLevelCache.handle == handle && FLevelCache.slot == slot)
        return FLevelCache.word;
    // 20 ms, as the meters expect.
    const std::size_t frames = static_cast<std::size_t>(FRate) / 50;
    channel->history.Read(heard, frames, FReadWindow.data());
    FLevelCache = {handle, slot, PeakLevelWord(FReadWindow.data(), frames)};
    return FLevelCache.word;
}

// Only the history read happens under the lock; the downmix to mono and the FFT happen outside it.
bool Engine::Spectrum(DWORD handle, float* out) {
    {
        std::lock_guard lock(FLock);
        Channel* channel = Find(handle);
        if (!channel || !Audible(*channel))
            return false;
        channel->history.Read(HeardPosition(), Fft1024::kSize, FReadWindow.data());
    }
    for (std::size_t i = 0; i < Fft1024::kSize; ++i)
        FMonoWindow[i] = 0.5f * (FReadWindow[i * 2] + FReadWindow[i * 2 + 1]);
    FFft.Magnitudes(FMonoWindow.data(), out);
    return true;
}

// A loop has no tags and gives nullopt.
std::optional<StreamTags> Engine::Tags(DWORD handle) {
    std::lock_guard lock(FLock);
    Channel* channel = Find(handle);
    if (!channel || !channel->stream)
        return std::nullopt;
    return channel->stream->Tags();
}

// False for an unknown handle, for a loop, or when RefreshTags reports false.
bool Engine::UpdateTags(DWORD handle, StreamTags& tags) {
    std::lock_guard lock(FLock);
    Channel* channel = Find(handle);
    return channel && channel->stream && channel->stream->RefreshTags(tags);
}

// Empty until the channel has produced audio.
std::optional<std::chrono::steady_clock::time_point> Engine::FirstAudio(DWORD handle) {
    std::lock_guard lock(FLock);
    Channel* channel = Find(handle);
    return channel ? channel->firstAudio : std::nullopt;
}

std::optional<int> Engine::Connections(DWORD handle) {
    std::lock_guard lock(FLock);
    Channel* channel = Find(handle);
    if (!channel || !channel->stream)
        return std::nullopt;
    return channel->stream->Connections();
}

} // namespace orvanta::bass
