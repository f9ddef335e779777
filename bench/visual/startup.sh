#!/usr/bin/env bash
# Start-up of the whole player against mpv and ffplay on one real Icecast station (127.0.0.1):
# from process start to the first sound, the player started with autoplay and every visual on
# under Xvfb with openbox, the peers without video; each plays on SDL's disk driver, and the first
# non-zero byte it writes is its first sound. Also the peak RSS of each over the run. Runs are
# interleaved (player, mpv, ffplay, player, ...) after one untimed warm-up each; figures are
# medians with their spread. Measures; never fails on a figure.
# Usage: bench/visual/startup.sh [--rounds N] [--seconds S]   (defaults 7 and 6)
# Installs icecast2, ffmpeg, mpv, Xvfb and openbox through scripts/deps.sh --bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
rounds=7
seconds=6
. "$root/bench/lib/build.sh" "$@"
players=(player mpv ffplay)
[ -n "$before" ] && players+=(before)
bench_build orvanta bench_first_sound
timer="$build/bench/visual/bench_first_sound"

. "$root/bench/lib/icecast.sh"
. "$root/bench/lib/desktop.sh"
. "$root/bench/lib/broadband.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvanta_startup.XXXXXX")
cleanup() {
  desktop_stop
  icecast_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

broadband_station "$tmp"
desktop_start "$tmp"
sleep 2
echo "Icecast on 127.0.0.1:$ICECAST_PORT/live.mp3; $rounds rounds; load average before:" \
  "$(cut -d' ' -f1-3 /proc/loadavg)"

player_dir="$tmp/player"
mkdir -p "$player_dir"
reset_player_dir() {
  printf 'Station\r\n' >"$player_dir/names.txt"
  printf '%s\r\n' "$url" >"$player_dir/sait.txt"
  printf '[visible]\r\na=1\r\nb=1\r\nc=1\r\nd=1\r\n[Play]\r\na=1\r\n[radio]\r\na=0\r\n[left]\r\na=300\r\n[top]\r\na=200\r\n[zvuk]\r\na=100\r\n' \
    >"$player_dir/setup.ini"
}

run() { # name
  local out=/dev/null
  [ "${record:-0}" = 1 ] && out="$tmp/$1.txt"
  case "$1" in
    player)
      reset_player_dir
      (cd "$player_dir" && "$timer" "$seconds" "$tmp/pcm.raw" "$player") >>"$out" ;;
    before)
      reset_player_dir
      (cd "$player_dir" && "$timer" "$seconds" "$tmp/pcm.raw" "$before") >>"$out" ;;
    mpv)
      "$timer" "$seconds" "$tmp/pcm.raw" mpv --no-video --no-config --ao=sdl --really-quiet \
        "$url" >>"$out" ;;
    ffplay)
      "$timer" "$seconds" "$tmp/pcm.raw" ffplay -nodisp -autoexit -loglevel quiet "$url" \
        >>"$out" ;;
  esac
}

record=0
for p in "${players[@]}"; do locked run "$p"; done
record=1
for round in $(seq "$rounds"); do
  for p in "${players[@]}"; do locked run "$p"; done
done

stat_of() { # file column: median min max
  sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}
echo
printf "%-8s %28s %28s\n" "" "start to first sound, ms" "peak RSS, MB"
for p in "${players[@]}"; do
  if awk '$1 < 0 { bad = 1 } END { exit !bad }' "$tmp/$p.txt"; then
    echo "$p: some runs made no sound"
  fi
  read -r fm flo fhi < <(stat_of "$tmp/$p.txt" 1)
  read -r rm rlo rhi < <(stat_of "$tmp/$p.txt" 3)
  awk -v p="$p" -v fm="$fm" -v flo="$flo" -v fhi="$fhi" -v rm="$rm" -v rlo="$rlo" -v rhi="$rhi" \
    'BEGIN { printf "%-8s %10.0f (%5.0f..%5.0f) %12.1f (%5.1f..%5.1f)\n", p, fm, flo, fhi,
             rm / 1024, rlo / 1024, rhi / 1024 }' 
done
read -r pf _ < <(stat_of "$tmp/player.txt" 1)
read -r mf _ < <(stat_of "$tmp/mpv.txt" 1)
read -r ff _ < <(stat_of "$tmp/ffplay.txt" 1)
read -r pr _ < <(stat_of "$tmp/player.txt" 3)
read -r mr _ < <(stat_of "$tmp/mpv.txt" 3)
read -r fr _ < <(stat_of "$tmp/ffplay.txt" 3)
awk -v pf="$pf" -v mf="$mf" -v ff="$ff" -v pr="$pr" -v mr="$mr" -v fr="$fr" 'BEGIN {
  printf "first sound: player/mpv %.2f, player/ffplay %.2f\n", pf / mf, pf / ff
  printf "peak RSS: player/ffplay %.2f, player/mpv %.2f\n", pr / fr, pr / mr }'
# Each round's player against the mpv run right after it.
paste "$tmp/player.txt" "$tmp/mpv.txt" | awk '{ print $1 / $4 }' >"$tmp/ratios.txt"
read -r r rlo rhi < <(stat_of "$tmp/ratios.txt" 1)
echo "per round: first sound player/mpv median $r ($rlo..$rhi)"
if [ -n "$before" ]; then
  read -r bf _ < <(stat_of "$tmp/before.txt" 1)
  read -r br _ < <(stat_of "$tmp/before.txt" 3)
  awk -v bf="$bf" -v mf="$mf" -v br="$br" -v fr="$fr" 'BEGIN {
    printf "before: first sound player/mpv %.2f, peak RSS player/ffplay %.2f\n", bf / mf, br / fr }'
fi
