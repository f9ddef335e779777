#!/usr/bin/env bash
# Renders the program's icon (data/icons/io.github.orvanta.Orvanta.svg) into the PNG sizes of
# the hicolor theme under data/icons/hicolor/. Run after changing the drawing; the PNGs are
# committed, so building needs no SVG renderer. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
id=io.github.orvanta.Orvanta
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" "$id.svg" -o "hicolor/${size}x${size}/apps/$id.png"
done
