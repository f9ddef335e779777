# A real Icecast server on 127.0.0.1 fed by an ffmpeg source, for the benchmarks that play a
# station as a listener meets it. Source this file, then:
#   icecast_start DIR         starts the server with its files in DIR (a fresh temporary folder)
#                             and sets ICECAST_PORT, ICECAST_PASSWORD and ICECAST_PID
#   icecast_source FILE MOUNT streams FILE looped at real-time pace to MOUNT (e.g. /live.mp3),
#                             waits until the mount answers 200, sets ICECAST_SOURCE_PID
#   icecast_stop_source       ends that source
#   icecast_stop              ends the source and the server
#   icecast_mount_status MOUNT  the status code the mount answers now, or "none"
# The caller's EXIT trap should call icecast_stop.

icecast_listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

icecast_wait_for() { # condition, seconds
  local i=0
  until eval "$1"; do
    i=$((i + 1))
    [ "$i" -gt $(($2 * 20)) ] && return 1
    sleep 0.05
  done
}

icecast_mount_status() {
  local answer
  answer=$( (exec 3<>"/dev/tcp/127.0.0.1/$ICECAST_PORT" &&
             printf 'GET %s HTTP/1.0\r\n\r\n' "$1" >&3 && timeout 2 head -c 12 <&3) 2>/dev/null ||
            true)
  set -- $answer
  echo "${2:-none}"
}

icecast_start() {
  local dir="$1" candidate run_as=()
  ICECAST_DIR="$dir"
  ICECAST_PASSWORD="bench$RANDOM$RANDOM"
  ICECAST_PORT=
  ICECAST_PID=
  # Icecast refuses to run as root; give it an unprivileged user and a directory it may write.
  if [ "$(id -u)" -eq 0 ]; then
    run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    chmod 755 "$dir"
  fi
  mkdir -p "$dir/log"
  [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$dir/log"
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    candidate=$((20000 + RANDOM % 40000))
    icecast_listening "$candidate" && continue
    cat >"$dir/icecast.xml" <<XML
<icecast>
  <location>loopback</location>
  <admin>bench@localhost</admin>
  <limits>
    <clients>100</clients><sources>2</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>
    <burst-size>65535</burst-size>
  </limits>
  <authentication>
    <source-password>$ICECAST_PASSWORD</source-password><relay-password>$ICECAST_PASSWORD</relay-password>
    <admin-user>admin</admin-user><admin-password>$ICECAST_PASSWORD</admin-password>
  </authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$candidate</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>0</fileserve>
  <paths>
    <basedir>/usr/share/icecast2</basedir><logdir>$dir/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot>
  </paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel></logging>
  <security><chroot>0</chroot></security>
</icecast>
XML
    chmod 644 "$dir/icecast.xml"
    "${run_as[@]}" icecast2 -c "$dir/icecast.xml" >/dev/null 2>&1 &
    ICECAST_PID=$!
    ICECAST_PORT=$candidate
    if icecast_wait_for "icecast_listening $candidate" 5; then return 0; fi
    kill "$ICECAST_PID" 2>/dev/null || true
    wait "$ICECAST_PID" 2>/dev/null || true
    ICECAST_PID=
    ICECAST_PORT=
  done
  echo "icecast2 did not start" >&2
  return 1
}

icecast_source() { # file mount
  local log
  log="$(dirname "$1")/source.log"
  ffmpeg -hide_banner -loglevel error -re -stream_loop -1 -i "$1" -c copy -f mp3 \
    -content_type audio/mpeg "icecast://source:$ICECAST_PASSWORD@127.0.0.1:$ICECAST_PORT$2" \
    </dev/null >"$log" 2>&1 &
  ICECAST_SOURCE_PID=$!
  # The condition is evaluated inside icecast_wait_for, whose own $2 is the time limit.
  ICECAST_SOURCE_MOUNT="$2"
  icecast_wait_for '[ "$(icecast_mount_status "$ICECAST_SOURCE_MOUNT")" = 200 ]' 20 && return 0
  echo "the source did not reach $2: $(tail -n3 "$log") $(tail -n3 "$ICECAST_DIR/log/error.log" 2>/dev/null)" >&2
  return 1
}

icecast_stop_source() {
  [ -n "${ICECAST_SOURCE_PID:-}" ] || return 0
  kill "$ICECAST_SOURCE_PID" 2>/dev/null || true
  wait "$ICECAST_SOURCE_PID" 2>/dev/null || true
  ICECAST_SOURCE_PID=
}

icecast_stop() {
  icecast_stop_source
  [ -n "${ICECAST_PID:-}" ] || return 0
  kill "$ICECAST_PID" 2>/dev/null || true
  wait "$ICECAST_PID" 2>/dev/null || true
  ICECAST_PID=
}
