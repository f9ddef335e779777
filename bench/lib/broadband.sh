# A station signal that keeps every band of the spectrum and both level columns moving: ten tones
# spread over the audible range, each swelling and dying away at its own pace, over a noise wash;
# slightly different left and right. Source this file, then:
#   make_broadband FILE SECONDS   writes a 128 kbit/s stereo MP3 of that length
#   broadband_station DIR         with icecast.sh sourced too: starts Icecast in DIR streaming a
#                                 minute of it looped to /live.mp3, and sets $url to the station
make_broadband() {
  local expr="" ch freqs=(330 520 790 1180 1750 2600 3900 5200 7100 9300)
  local rates=(0.9 1.3 0.7 1.7 1.1 2.3 0.6 1.9 1.4 2.9) i side
  for ch in 0 1; do
    side=""
    for i in "${!freqs[@]}"; do
      side+="0.16*sin(2*PI*${freqs[$i]}*t)*pow(max(0\\,sin(2*PI*${rates[$i]}*t+$((i % 4)).$ch))\\,2)+"
    done
    side+="0.2*(2*random($ch)-1)*(0.5+0.5*sin(2*PI*0.8*t+$ch))"
    expr+="${expr:+|}$side"
  done
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "aevalsrc=${expr}:s=44100:d=$2" \
    -c:a libmp3lame -b:a 128k -write_xing 0 -f mp3 "$1"
}

broadband_station() {
  icecast_start "$1"
  make_broadband "$1/station.mp3" 60
  icecast_source "$1/station.mp3" /live.mp3 || { echo "the source did not reach the mount" >&2; return 1; }
  url="http://127.0.0.1:$ICECAST_PORT/live.mp3"
}
