#!/usr/bin/env bash
# Soak of the engine against a real Icecast server on 127.0.0.1: many switch-ons of an MP3 mount
# (each must be heard), then the source restarting (the mount answers 404 while it is away) after
# each of the given outages, reporting when the station is heard again.
# Usage: bench/engine/soak.sh [--count N] [--outages "10 300"]   (defaults 2000 and "10")
# Installs icecast2 and ffmpeg through scripts/deps.sh --bench. Measures; fails only when a
# switch-on did not sound.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${ORVANTA_BENCH_BUILD:-$root/build-bench}"
count=2000
outages="10"
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count="$2"; shift 2 ;;
    --outages) outages="$2"; shift 2 ;;
    *) echo "usage: $0 [--count N] [--outages \"S ...\"]" >&2; exit 2 ;;
  esac
done

bash "$root/scripts/deps.sh" --bench
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTA_BENCH=ON \
  -DORVANTA_TESTS=OFF >/dev/null
flock /tmp/orvanta-cpu.lock cmake --build "$build" --target orvanta_engine_soak -j2 >/dev/null
soak="$build/bench/engine/orvanta_engine_soak"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/orvanta_soak.XXXXXX")
# shellcheck source=../lib/icecast.sh
. "$root/bench/lib/icecast.sh"
watch_pid=
cleanup() {
  if [ -n "$watch_pid" ]; then
    kill "$watch_pid" 2>/dev/null || true
    wait "$watch_pid" 2>/dev/null || true
  fi
  icecast_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

icecast_start "$tmp"
port=$ICECAST_PORT

# A station with some life in it: a tone over pink noise, 128 kbps MP3, looped.
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=30" \
  -f lavfi -i "anoisesrc=duration=30:color=pink:amplitude=0.2" \
  -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 -b:a 128k \
  "$tmp/station.mp3"
start_source() { icecast_source "$tmp/station.mp3" /live.mp3; }
start_source
# Let the mount's burst queue fill, as on a station that has been on the air for a while.
sleep 3
url="http://127.0.0.1:$port/live.mp3"
echo "Icecast on 127.0.0.1:$port, mount /live.mp3"

status=0
"$soak" --count "$count" "$url" | tee "$tmp/count.log" || status=1

for seconds in $outages; do
  "$soak" --watch $((seconds + 40)) "$url" >"$tmp/watch.log" &
  watch_pid=$!
  sleep 8
  icecast_stop_source
  off=$(date +%s%3N)
  sleep 1
  away_status=$(icecast_mount_status /live.mp3)
  sleep $((seconds - 1))
  on=$(date +%s%3N)
  start_source || true
  wait "$watch_pid" || true
  watch_pid=
  heard=$(awk -v on="$on" '$2 == "heard" && $1 >= on { print $1; exit }' "$tmp/watch.log")
  connections=$(awk '$1 == "connections" { print $2 }' "$tmp/watch.log")
  if [ -n "$heard" ]; then
    echo "source away ${seconds} s (mount answered $away_status meanwhile): heard again" \
      "$((heard - on)) ms after the source came back, $((heard - off)) ms after it left;" \
      "$connections connections"
  else
    echo "source away ${seconds} s (mount answered $away_status meanwhile): NOT heard again"
    status=1
  fi
done
exit $status
