#!/usr/bin/env bash
# packaging_test.sh install|deb BUILD_DIR
#   install: `cmake --install` into a temporary prefix puts every file at its path, the desktop
#            entry and metainfo pass their validators without a word, and the launcher starts the
#            player in the user's data folder.
#   deb:     `cpack -G DEB` builds a package whose control file lists the libraries it needs.
set -uo pipefail
mode=$1
build=$(cd "$2" && pwd)
id=io.github.orvanta.Orvanta
work=$(mktemp -d)
player=
cleanup() {
  [ -n "$player" ] && kill -9 "$player" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs the installed launcher with the given environment until the player has made its files in
# `expected`, then ends it as a log-out does and checks it saved its settings there.
launch() {
  local expected=$1
  shift
  env "$@" "$work/prefix/bin/orvanta" >"$work/player.log" 2>&1 &
  player=$!
  for _ in $(seq 100); do
    [ -f "$expected/names.txt" ] && break
    sleep 0.1
  done
  kill -TERM "$player" 2>/dev/null
  for _ in $(seq 100); do
    kill -0 "$player" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$player" 2>/dev/null; then
    fail "the player did not end on SIGTERM"
    kill -9 "$player"
  fi
  wait "$player" 2>/dev/null
  player=
  [ -f "$expected/names.txt" ] || fail "no station list in $expected ($*)"
  [ -f "$expected/setup.ini" ] || fail "no settings in $expected ($*)"
}

case "$mode" in
install)
  cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install"
  p="$work/prefix"
  for f in bin/orvanta libexec/orvanta; do
    [ -x "$p/$f" ] || fail "$f missing or not executable"
  done
  file -b "$p/libexec/orvanta" | grep -q '^ELF' || fail "libexec/orvanta is not the player"
  for f in share/orvanta/background.jpg share/orvanta/icon.png \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$id.svg share/doc/orvanta/copyright; do
    [ -s "$p/$f" ] || fail "$f missing"
  done
  for size in 16 22 24 32 48 64 128 256 512; do
    png="$p/share/icons/hicolor/${size}x${size}/apps/$id.png"
    file -b "$png" | grep -q "PNG image data, $size x $size," || fail "$png is not $size px"
  done

  out=$(desktop-file-validate "$p/share/applications/$id.desktop" 2>&1) || fail "desktop-file-validate failed"
  [ -z "$out" ] || fail "desktop-file-validate says: $out"
  # Its one line of success is not a message about the file.
  out=$(appstreamcli validate --no-net "$p/share/metainfo/$id.metainfo.xml" 2>&1) || fail "appstreamcli failed"
  out=$(printf '%s\n' "$out" | grep -v -e '^$' -e 'Validation was successful')
  [ -z "$out" ] || fail "appstreamcli says: $out"

  home="$work/home"
  mkdir -p "$home"
  launch "$work/data/orvanta" HOME="$home" XDG_DATA_HOME="$work/data"
  launch "$home/.local/share/orvanta" HOME="$home" XDG_DATA_HOME=
  rm -rf "$home/.local"
  (cd "$work" && launch "$home/.local/share/orvanta" HOME="$home" XDG_DATA_HOME=relative)
  [ ! -e "$work/relative" ] || fail "a relative XDG_DATA_HOME was used"
  ;;
deb)
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; fail "cpack"; }
  deb=$(ls "$work"/out/orvanta_*.deb 2>/dev/null | head -n1)
  [ -n "$deb" ] || fail "no orvanta_*.deb"
  if [ -n "$deb" ]; then
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libsdl2-2.0-0 libavformat59 \
      libavcodec59 libswresample4 libjpeg62-turbo libc6 qt6-qpa-plugins fonts-liberation2; do
      printf '%s\n' "$depends" | tr ',' '\n' | grep -q "^ *$lib\b" || fail "Depends lacks $lib"
    done
    contents=$(dpkg-deb -c "$deb")
    for f in ./usr/bin/orvanta ./usr/libexec/orvanta ./usr/share/applications/$id.desktop \
      ./usr/share/metainfo/$id.metainfo.xml ./usr/share/icons/hicolor/48x48/apps/$id.png \
      ./usr/share/orvanta/background.jpg; do
      printf '%s\n' "$contents" | grep -q " $f\$" || fail "package lacks $f"
    done
    [ "$(dpkg-deb -f "$deb" Package)" = orvanta ] || fail "package name"
  fi
  ;;
*)
  echo "usage: $0 install|deb BUILD_DIR"
  exit 2
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all $mode checks passed"
