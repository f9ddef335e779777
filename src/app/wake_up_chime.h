// The player's own wake-up sound: a two-tone chime ("ding-dong", A5 then E5) with soft bell-like
// notes and a pause, made in code so it needs no file and no network.
#pragma once

#include <vector>

// The chime's loudest sample, in full scale: loud enough to wake, with room below clipping.
inline constexpr float kWakeUpChimePeak = 0.6f;
// One cycle of the chime, in seconds; played over and over it repeats at this period.
inline constexpr double kWakeUpChimePeriod = 2.5;

// One cycle, mono, at `rate` frames a second; empty for a rate of 0 or less. The cycle starts
// and ends in silence, so it loops without a click.
std::vector<float> WakeUpChime(int rate);
