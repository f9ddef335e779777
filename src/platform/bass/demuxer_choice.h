// Which FFmpeg demuxer reads a station, from the Content-Type its server announces. Probing the
// first bytes of a live burst, which starts anywhere in a frame, can mistake MP3 for an image or
// video format; the server's word is more reliable.
#pragma once

#include <string_view>

namespace orvanta::bass {

// FFmpeg's short name of the demuxer for `contentType` (parameters and letter case ignored), or
// nullptr when the type names no audio format the engine knows and the bytes must be probed.
const char* DemuxerForContentType(std::string_view contentType);

} // namespace orvanta::bass
