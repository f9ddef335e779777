# A private X server (Xvfb on a free display) with openbox, as a user's desktop for the
# benchmarks. Source this file, then:
#   desktop_start DIR   starts both (files in DIR); sets DISPLAY, XVFB_PID and OPENBOX_PID
#   desktop_stop        ends both
#   cpu_ticks PID       user + system CPU of a process so far, in clock ticks (all its threads)
# The caller's EXIT trap should call desktop_stop.

desktop_start() {
  local dir="$1" i
  rm -f "$dir/display"
  Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -wr 5>"$dir/display" \
    >/dev/null 2>&1 &
  XVFB_PID=$!
  for i in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.05
  done
  [ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$dir/display")"
  openbox --sm-disable >/dev/null 2>&1 &
  OPENBOX_PID=$!
  # openbox owns the screen once it has set its supporting-WM property on the root window.
  for i in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.05
  done
  echo "openbox did not start" >&2
  return 1
}

desktop_stop() {
  local pid
  for pid in ${OPENBOX_PID:-} ${XVFB_PID:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  OPENBOX_PID=
  XVFB_PID=
}

cpu_ticks() {
  local a
  read -r -a a <"/proc/$1/stat" || { echo 0; return; }
  # Fields 14 and 15 (utime, stime) counted from 1; the command name has no spaces here.
  echo $((a[13] + a[14]))
}
