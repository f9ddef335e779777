// The nine BASS functions over the engine. The program calls them from its GUI thread only, so
// the engine pointer itself needs no lock; the engine guards what its device thread shares.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "audio/bass.h"
#include "platform/bass/engine.h"
#include "platform/bass/engine_extras.h"
#include "platform/bass/stream.h"
#include "platform/bass/url_policy.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

using orvanta::bass::Engine;

// Null before BASS_Init and after BASS_Free. Every entry point checks it first and fails with its
// own failure value.
std::unique_ptr<Engine> g_engine;
// Handed to each new Stream as it is created, so SetTuning affects only streams created
// afterwards.
orvanta::bass::Tuning g_tuning;
// Handles are never reused within a run, across BASS_Free and BASS_Init too, so a stale handle
// kept by the program can never touch a newer stream.
DWORD g_lastHandle = 0;
// The failure value of the DWORD-returning calls, so it is also never handed out as a handle.
constexpr DWORD kFailure = 0xFFFFFFFF;

// call_once makes this run once per process, even when BASS_Init follows a BASS_Free. A
// non-numeric ORVANTA_FFMPEG_LOG value gives atoi's 0 as the level.
void InitLibrariesOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        avformat_network_init();
        // Stations glitch all the time; FFmpeg's complaints belong on stderr only when asked.
        const char* level = std::getenv("ORVANTA_FFMPEG_LOG");
        av_log_set_level(level ? std::atoi(level) : AV_LOG_QUIET);
    });
}

// Skips 0, which the stream calls return on failure, and kFailure, so a handle can never be
// mistaken for an error.
DWORD NextHandle() {
    do {
        ++g_lastHandle;
    } while (g_lastHandle == 0 || g_lastHandle == kFailure);
    return g_lastHandle;
}

} // namespace

extern "C" {

// A second Init without Free fails. Only BASS_DEVICE_MONO is read from flags, and win and clsid
// are ignored. A freq of 0 means 44100 Hz; anything outside 8000 to 192000 Hz is refused before a
// device is opened.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid) {
    (void)win;
    (void)clsid;
    if (g_engine)
        return FALSE;
    InitLibrariesOnce();
    const int rate = freq == 0 ? 44100 : static_cast<int>(freq);
    if (rate < 8000 || rate > 192000)
        return FALSE;
    // Create gives null when the device cannot be opened or the FFT cannot be set up, and Init
    // then reports failure.
    g_engine = Engine::Create(device, rate, (flags & BASS_DEVICE_MONO) != 0);
    return g_engine ? TRUE : FALSE;
}

// Destroying the engine closes the device and shuts down every stream. The handle counter is not
// reset, so handles from before the Free stay unknown.
BOOL BASS_Free(void) {
    if (!g_engine)
        return FALSE;
    g_engine.reset();
    return TRUE;
}

BOOL BASS_SetVolume(float volume) {
    // Written as a negated range test so NaN fails too.
    if (!g_engine || !(volume >= 0.0f && volume <= 1.0f))
        return FALSE;
    g_engine->SetVolume(volume);
    return TRUE;
}

// offset, flags, proc and user are ignored. The call returns 0 without an engine, for a null url,
// for one NormalizeStreamUrl rejects, or when the stream fails to start.
HSTREAM BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc,
                             void* user) {
    (void)offset;
    (void)flags;
    (void)proc;
    (void)user;
    if (!g_engine || !url)
        return 0;
    const auto normalized = orvanta::bass::NormalizeStreamUrl(url);
    if (!normalized)
        return 0;
    auto stream = std::make_unique<orvanta::bass::Stream>(*normalized, g_engine->Rate(), g_tuning);
    if (!stream->Start())
        return 0;
    // A handle is taken only after Start succeeds, so failed attempts use up no numbers.
    const HSTREAM handle = NextHandle();
    g_engine->Add(handle, std::move(stream));
    return handle;
}

BOOL BASS_StreamFree(HSTREAM handle) {
    return g_engine && g_engine->Free(handle) ? TRUE : FALSE;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
    (void)restart; // a live stream has no beginning to go back to
    return g_engine && g_engine->Play(handle) ? TRUE : FALSE;
}

BOOL BASS_ChannelStop(DWORD handle) {
    return g_engine && g_engine->Stop(handle) ? TRUE : FALSE;
}

// Unknown handles and channels not currently audible both give kFailure.
DWORD BASS_ChannelGetLevel(DWORD handle) {
    if (!g_engine)
        return kFailure;
    return g_engine->Level(handle).value_or(kFailure);
}

// Only the 1024-point FFT request is served. The buffer must hold Fft1024::kBins floats, and the
// return value is their size in bytes.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    if (!g_engine || !buffer || length != BASS_DATA_FFT1024)
        return kFailure;
    if (!g_engine->Spectrum(handle, static_cast<float*>(buffer)))
        return kFailure;
    return orvanta::bass::Fft1024::kBins * sizeof(float);
}

} // extern "C"

namespace orvanta::bass {

void SetTuning(const Tuning& tuning) {
    g_tuning = tuning;
}
Tuning CurrentTuning() {
    return g_tuning;
}

std::optional<StreamTags> GetStreamTags(HSTREAM handle) {
    return g_engine ? g_engine->Tags(handle) : std::nullopt;
}

bool UpdateStreamTags(HSTREAM handle, StreamTags& tags) {
    return g_engine && g_engine->UpdateTags(handle, tags);
}

int OutputRate() {
    return g_engine ? g_engine->Rate() : 0;
}

// Refuses an empty buffer, any channel count but 1 or 2, and a sample count that is not a whole
// number of frames.
HSTREAM CreateLoopStream(const std::vector<float>& frames, int channels) {
    if (!g_engine || (channels != 1 && channels != 2) || frames.empty() ||
        frames.size() % static_cast<std::size_t>(channels) != 0)
        return 0;
    // The mixer works in stereo.
    std::vector<float> stereo;
    if (channels == 2) {
        stereo = frames;
    } else {
        stereo.reserve(frames.size() * 2);
        for (const float sample : frames) {
            stereo.push_back(sample);
            stereo.push_back(sample);
        }
    }
    const HSTREAM handle = NextHandle();
    g_engine->AddLoop(handle, std::move(stereo));
    return handle;
}

// The gain is checked against 0 to 1 here; the engine takes whatever it is given.
bool SetChannelGain(DWORD handle, float gain) {
    return g_engine && gain >= 0.0f && gain <= 1.0f && g_engine->SetGain(handle, gain);
}

bool SlideChannelGain(DWORD handle, float gain, std::chrono::milliseconds duration) {
    if (!g_engine || !(gain >= 0.0f && gain <= 1.0f) || duration.count() < 0)
        return false;
    // Milliseconds to output frames, rounded down: 500 ms at 48000 Hz is 24000 frames. A duration
    // of 0 sets the gain at once.
    const auto frames = static_cast<std::uint64_t>(duration.count()) *
                        static_cast<std::uint64_t>(g_engine->Rate()) / 1000;
    return g_engine->SlideGain(handle, gain, frames);
}

std::optional<float> ChannelGain(DWORD handle) {
    return g_engine ? g_engine->Gain(handle) : std::nullopt;
}

std::optional<std::chrono::steady_clock::time_point> FirstAudioTime(HSTREAM handle) {
    return g_engine ? g_engine->FirstAudio(handle) : std::nullopt;
}

// An unknown handle or a loop reports 0.
int ConnectionCount(HSTREAM handle) {
    return g_engine ? g_engine->Connections(handle).value_or(0) : 0;
}

} // namespace orvanta::bass
