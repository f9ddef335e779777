#!/usr/bin/env bash
# Installs the Debian packages Orvanta needs, and only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsdl2-dev libcurl4-openssl-dev libjpeg-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fontconfig ccache
)
if [ "${1:-}" = "--test" ]; then
  # A screenshot run needs an X server; the HTTPS playback test needs a local TLS server; the
  # window-manager and tray tests run a real window manager, tray host and session bus, and read
  # the frames and drive the pointer as a user would.
  packages+=(xvfb xauth openssl openbox trayer x11-utils xdotool imagemagick dbus)
  # Media controls and notifications are tested on a private session bus; the desktop entries,
  # metainfo and package by their validators; playerctl and rsvg-convert are for manual checks
  # and for redrawing the icons.
  packages+=(dbus-daemon desktop-file-utils appstream dpkg-dev file librsvg2-bin playerctl)
fi
if [ "${1:-}" = "--bench" ]; then
  # The engine soak runs a real Icecast server fed by the ffmpeg command line tool; the visual
  # and start-up benchmarks compare the whole player with mpv and ffplay on a real X server.
  packages+=(icecast2 ffmpeg mpv xvfb xauth openbox x11-utils imagemagick)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
