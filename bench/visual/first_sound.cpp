// Times one player from process start to its first sound: the player runs with SDL's disk
// driver, and the first non-zero byte in the file it writes is the first sound. Runs it for a
// while after that, ends it, and prints one line:
//   <ms to first sound, -1 if none> <CPU seconds> <peak RSS in kB>
// Usage: bench_first_sound SECONDS PCMFILE COMMAND [ARGS...]
// The player's output goes to /dev/null; it starts in the current directory with the current
// environment (DISPLAY included) plus the disk driver's two variables.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disk_audio_run.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SECONDS PCMFILE COMMAND [ARGS...]\n", argv[0]);
        return 2;
    }
    const orvanta::bench::SoundRun run = orvanta::bench::RunWithDiskAudio(
        std::vector<std::string>(argv + 3, argv + argc), argv[2], std::atof(argv[1]));
    if (!run.started) {
        std::fprintf(stderr, "cannot start %s\n", argv[3]);
        return 1;
    }
    std::printf("%.1f %.3f %ld\n", run.firstSoundMs, run.cpuSeconds, run.peakRssKb);
    return 0;
}
