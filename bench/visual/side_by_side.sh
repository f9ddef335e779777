#!/usr/bin/env bash
# The whole player against mpv on one real Icecast station (127.0.0.1) streaming a broadband
# signal, under Xvfb with openbox, in one run: the player's CPU with every visual on (both level
# columns, the strip and the centre spectrum), the X server's CPU over the same window (its own
# Xvfb, so all of it is the player's), mpv playing the same station without video; then the
# player idle with the companions shown and playing with them hidden. Rounds are interleaved,
# each figure is the median of the rounds, with the spread and the rest of the machine's load
# beside it, since the machine is shared. Prints the ratios. Measures; never fails on a figure.
# Usage: bench/visual/side_by_side.sh [--rounds N] [--seconds S]   (defaults 5 and 20)
# Installs icecast2, ffmpeg, mpv, Xvfb and openbox through scripts/deps.sh --bench.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
rounds=5
seconds=20
warmup=5
. "$root/bench/lib/build.sh" "$@"
bench_build orvanta

. "$root/bench/lib/icecast.sh"
. "$root/bench/lib/desktop.sh"
. "$root/bench/lib/broadband.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvanta_side.XXXXXX")
player_pid=
cleanup() {
  [ -n "$player_pid" ] && { kill -KILL "$player_pid" 2>/dev/null; wait "$player_pid" 2>/dev/null; }
  desktop_stop
  icecast_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

broadband_station "$tmp"
echo "Icecast on 127.0.0.1:$ICECAST_PORT/live.mp3, broadband signal; $rounds rounds of $seconds s" \
  "after a $warmup s warm-up; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

prepare() { # dir play a b c d
  mkdir -p "$1"
  printf 'Station\r\n' >"$1/names.txt"
  printf '%s\r\n' "$url" >"$1/sait.txt"
  printf '[visible]\r\na=%s\r\nb=%s\r\nc=%s\r\nd=%s\r\n[Play]\r\na=%s\r\n[radio]\r\na=0\r\n[left]\r\na=300\r\n[top]\r\na=200\r\n[zvuk]\r\na=100\r\n' \
    "$3" "$4" "$5" "$6" "$2" >"$1/setup.ini"
}

busy_ticks() { # all CPUs' busy time so far, in clock ticks
  local cpu u n s idle io irq sirq steal rest
  read -r cpu u n s idle io irq sirq steal rest </proc/stat
  echo $((u + n + s + irq + sirq + steal))
}

# Appends "<process %> <X server %> <others' cores>" for one window to $out.
window() { # pid xpid out
  local p0 x0 b0 p1 x1 b1 hz
  hz=$(getconf CLK_TCK)
  p0=$(cpu_ticks "$1"); x0=0; [ -n "$2" ] && x0=$(cpu_ticks "$2"); b0=$(busy_ticks)
  sleep "$seconds"
  p1=$(cpu_ticks "$1"); x1=0; [ -n "$2" ] && x1=$(cpu_ticks "$2"); b1=$(busy_ticks)
  awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v b=$((b1 - b0)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "%.3f %.3f %.3f\n", 100*p/hz/s, 100*x/hz/s, (b-p-x)/hz/s }' >>"$3"
}

run_player() { # label dir [screenshot]
  local binary="$player"
  case "$1" in before_*) binary="$before" ;; esac
  desktop_start "$tmp"
  (cd "$2" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null exec "$binary") \
    >/dev/null 2>&1 &
  player_pid=$!
  sleep "$warmup"
  window "$player_pid" "$XVFB_PID" "$tmp/$1.txt"
  [ -n "${3:-}" ] && import -window root "$3" 2>/dev/null
  kill -TERM "$player_pid" 2>/dev/null || true
  wait "$player_pid" 2>/dev/null || true
  player_pid=
  desktop_stop
}

run_mpv() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null mpv --no-video --no-config --ao=sdl \
    --really-quiet "$url" >/dev/null 2>&1 &
  player_pid=$!
  sleep "$warmup"
  window "$player_pid" "" "$tmp/mpv.txt"
  kill -TERM "$player_pid" 2>/dev/null || true
  wait "$player_pid" 2>/dev/null || true
  player_pid=
}

prepare "$tmp/all" 1 1 1 1 1
prepare "$tmp/idle" 0 1 1 1 1
prepare "$tmp/hidden" 1 0 0 0 0
shot="${ORVANTA_SHOT:-/tmp/orvanta_side_by_side.png}"
for round in $(seq "$rounds"); do
  locked run_player all "$tmp/all" "$([ "$round" = 1 ] && echo "$shot")"
  locked run_mpv
  locked run_player idle "$tmp/idle"
  locked run_player hidden "$tmp/hidden"
  if [ -n "$before" ]; then
    locked run_player before_all "$tmp/all"
    locked run_player before_idle "$tmp/idle"
    locked run_player before_hidden "$tmp/hidden"
  fi
  echo "round $round done"
done

# Median and spread of column $2 of file $1.
stat_of() {
  sort -g -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}
row() { # label file column
  read -r m lo hi < <(stat_of "$2" "$3")
  printf "%-40s %6.2f%%  (%.2f..%.2f)\n" "$1" "$m" "$lo" "$hi"
}
echo
echo "median of $rounds rounds, % of one core (min..max):"
row "player, all visuals on" "$tmp/all.txt" 1
row "X server for it" "$tmp/all.txt" 2
row "mpv, no video, same station" "$tmp/mpv.txt" 1
row "player idle, companions shown" "$tmp/idle.txt" 1
row "X server for it" "$tmp/idle.txt" 2
row "player playing, companions hidden" "$tmp/hidden.txt" 1
if [ -n "$before" ]; then
  row "before: player, all visuals on" "$tmp/before_all.txt" 1
  row "before: X server for it" "$tmp/before_all.txt" 2
  row "before: player idle, companions shown" "$tmp/before_idle.txt" 1
  row "before: X server for it" "$tmp/before_idle.txt" 2
  row "before: playing, companions hidden" "$tmp/before_hidden.txt" 1
fi
read -r others lo hi < <(cat "$tmp"/*.txt | awk '{ print $3 }' | sort -g | awk '{ v[NR] = $1 } END {
  printf "%.2f %.2f %.2f\n", v[int((NR + 1) / 2)], v[1], v[NR] }')
echo "rest of the machine meanwhile: median $others cores busy ($lo..$hi) of $(nproc)"
read -r p _ < <(stat_of "$tmp/all.txt" 1)
read -r x _ < <(stat_of "$tmp/all.txt" 2)
read -r m _ < <(stat_of "$tmp/mpv.txt" 1)
awk -v p="$p" -v x="$x" -v m="$m" 'BEGIN {
  printf "player/mpv %.2f, (player + X)/mpv %.2f (ratios of the medians)\n", p / m, (p + x) / m }'
# Each round's player against the mpv run right after it, which met the same load.
paste "$tmp/all.txt" "$tmp/mpv.txt" | awk '{ print $1 / $4, ($1 + $2) / $4 }' >"$tmp/ratios.txt"
read -r a alo ahi < <(stat_of "$tmp/ratios.txt" 1)
read -r b blo bhi < <(stat_of "$tmp/ratios.txt" 2)
echo "per round: player/mpv median $a ($alo..$ahi), (player + X)/mpv median $b ($blo..$bhi)"
if [ -n "$before" ]; then
  read -r bp _ < <(stat_of "$tmp/before_all.txt" 1)
  read -r bx _ < <(stat_of "$tmp/before_all.txt" 2)
  awk -v p="$bp" -v x="$bx" -v m="$m" 'BEGIN {
    printf "before: player/mpv %.2f, (player + X)/mpv %.2f\n", p / m, (p + x) / m }'
fi
echo "screenshot of the first round: $shot"
