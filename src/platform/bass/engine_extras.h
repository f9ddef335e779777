// What the engine offers beyond the nine BASS functions: station tags for whoever wants to show
// them, sounds of the program's own with a gain of their own, measurements for the benchmark,
// and timing knobs so tests need not wait real minutes. Like the BASS functions, these are called
// from the GUI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/bass.h"

namespace orvanta::bass {

struct Tuning {
    // An open or a read that sees no data this long gives up.
    std::chrono::milliseconds noDataTimeout{5000};
    // Creating a stream never holds the caller longer than this, playlists and host lookups
    // included; each reconnect attempt has the same limit.
    std::chrono::milliseconds createLimit{5000};
    // A dropped live stream is tried again for as long as it is not freed: first this long after
    // the drop, then every `reconnectQuick` (start to start) while the drop is younger than
    // `reconnectQuickFor`, then every `reconnectPeriod`.
    std::chrono::milliseconds reconnectFirst{1000};
    std::chrono::milliseconds reconnectQuick{1000};
    std::chrono::milliseconds reconnectQuickFor{15000};
    std::chrono::milliseconds reconnectPeriod{10000};
    // Resolves a host name, blocking as long as it takes; empty: the system resolver.
    std::function<bool(const std::string& host)> hostLookup;
};

// Applies to streams created afterwards.
void SetTuning(const Tuning& tuning);
Tuning CurrentTuning();

struct StreamTags {
    std::string name;  // icy-name of the response
    std::string title; // last StreamTitle of the in-band metadata
};
std::optional<StreamTags> GetStreamTags(HSTREAM handle);
// Brings `tags` up to date with the stream's, reusing its storage: a caller that polls keeps
// one StreamTags and allocates nothing while the station sends nothing new. True when `tags`
// changed; false when it was current or the handle is unknown.
bool UpdateStreamTags(HSTREAM handle, StreamTags& tags);

// The output's sample rate; 0 before BASS_Init.
int OutputRate();

// A stream of the program's own sound: `frames` (interleaved, `channels` 1 or 2, at OutputRate())
// played over and over until it is freed. BASS_ChannelPlay, BASS_ChannelStop, BASS_StreamFree,
// BASS_ChannelGetLevel and BASS_ChannelGetData treat it as a station. It is for sounds that must
// be heard whatever the volume knob says: the master volume (BASS_SetVolume) does not scale it,
// only its own gain below does. Never goes through a URL. 0 without an engine or frames.
HSTREAM CreateLoopStream(const std::vector<float>& frames, int channels);

// A channel's own gain, 0..1; 1 when created. Applies to stations and loops alike; for a
// station it comes on top of the master volume.
bool SetChannelGain(DWORD handle, float gain);
// Moves the gain in a straight line from where it is to `gain` over `duration` of played audio,
// so the slide goes on at the output's pace whatever the GUI thread is doing.
bool SlideChannelGain(DWORD handle, float gain, std::chrono::milliseconds duration);
// The gain now; nothing for an unknown handle.
std::optional<float> ChannelGain(DWORD handle);

// When the mixer first handed this stream's audio to the device.
std::optional<std::chrono::steady_clock::time_point> FirstAudioTime(HSTREAM handle);

// Connections opened for the stream so far (1 until a reconnect).
int ConnectionCount(HSTREAM handle);

} // namespace orvanta::bass
