#!/usr/bin/env bash
# Makes the background pictures of the settings window, the add-station dialog and the station
# catalog (ImageMagick).
# Light, quiet pictures, so that red and black text stays readable anywhere on them.
set -euo pipefail
cd "$(dirname "$0")"

# picture NAME WIDTH HEIGHT TOP-COLOUR BOTTOM-COLOUR FRAME: a vertical gradient with a soft light
# disc in the lower right corner and a thin frame drawn as FRAME says.
picture() {
  local name=$1 w=$2 h=$3 top=$4 bottom=$5 frame=$6
  local r=$((h * 2 / 3))
  convert -size "${w}x${h}" "gradient:${top}-${bottom}" \
    \( -size "${w}x${h}" xc:none -fill 'rgba(255,255,255,0.35)' \
       -draw "circle $((w - r / 3)),$((h - r / 4)) $((w - r / 3 - r)),$((h - r / 4))" -blur 0x6 \) \
    -composite \
    -fill none -stroke '#8a96b4' -strokewidth 1 -draw "$frame" \
    -quality 92 -sampling-factor 4:4:4 -strip "$name"
}

picture settings.jpg 459 306 '#f3f1ec' '#d9dde6' "roundrectangle 3,3 455,302 9,9"
picture catalog.jpg 560 344 '#f3f1ec' '#d9dde6' "roundrectangle 3,3 556,340 9,9"
# Without a title bar, the dialog's frame runs along its very edge to show where it ends.
picture add_station.jpg 237 158 '#eef2f8' '#cfd7e6' "rectangle 0,0 236,157"
