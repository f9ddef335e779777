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
icecast_pid=
source_pid=
watch_pid=
cleanup() {
  for pid in $watch_pid $source_pid $icecast_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

# Icecast refuses to run as root; give it an unprivileged user and a directory it may write.
run_as=()
if [ "$(id -u)" -eq 0 ]; then
  run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 755 "$tmp"
fi
mkdir -p "$tmp/log"
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$tmp/log"

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# The status code the mount answers, or "none" when nothing answers.
mount_status() {
  local answer
  answer=$( (exec 3<>"/dev/tcp/127.0.0.1/$port" &&
             printf 'GET /live.mp3 HTTP/1.0\r\n\r\n' >&3 && timeout 2 head -c 12 <&3) 2>/dev/null ||
            true)
  set -- $answer
  echo "${2:-none}"
}
wait_for() { # condition, seconds
  local i=0
  until eval "$1"; do
    i=$((i + 1))
    [ "$i" -gt $(($2 * 20)) ] && return 1
    sleep 0.05
  done
}

password="soak$RANDOM$RANDOM"
port=
for _ in 1 2 3 4 5 6 7 8 9 10; do
  candidate=$((20000 + RANDOM % 40000))
  listening "$candidate" && continue
  port=$candidate
  cat >"$tmp/icecast.xml" <<XML
<icecast>
  <location>loopback</location>
  <admin>soak@localhost</admin>
  <limits>
    <clients>100</clients><sources>2</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>
    <burst-size>65535</burst-size>
  </limits>
  <authentication>
    <source-password>$password</source-password><relay-password>$password</relay-password>
    <admin-user>admin</admin-user><admin-password>$password</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>0</fileserve>
  <paths>
    <basedir>/usr/share/icecast2</basedir><logdir>$tmp/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot></security>
</icecast>
XML
  chmod 644 "$tmp/icecast.xml"
  "${run_as[@]}" icecast2 -c "$tmp/icecast.xml" >/dev/null 2>&1 &
  icecast_pid=$!
  if wait_for "listening $port" 5; then break; fi
  kill "$icecast_pid" 2>/dev/null || true
  wait "$icecast_pid" 2>/dev/null || true
  icecast_pid=
  port=
done
[ -n "$port" ] || { echo "icecast2 did not start" >&2; exit 1; }

# A station with some life in it: a tone over pink noise, 128 kbps MP3, looped.
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=440:duration=30" \
  -f lavfi -i "anoisesrc=duration=30:color=pink:amplitude=0.2" \
  -filter_complex "amix=inputs=2,aformat=channel_layouts=stereo" -ar 44100 -b:a 128k \
  "$tmp/station.mp3"
start_source() {
  ffmpeg -hide_banner -loglevel error -re -stream_loop -1 -i "$tmp/station.mp3" -c copy -f mp3 \
    -content_type audio/mpeg "icecast://source:$password@127.0.0.1:$port/live.mp3" \
    </dev/null >/dev/null 2>&1 &
  source_pid=$!
  wait_for '[ "$(mount_status)" = 200 ]' 10
}
stop_source() {
  kill "$source_pid"
  wait "$source_pid" 2>/dev/null || true
  source_pid=
}
start_source || { echo "the source did not reach the mount" >&2; exit 1; }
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
  stop_source
  off=$(date +%s%3N)
  sleep 1
  away_status=$(mount_status)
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
