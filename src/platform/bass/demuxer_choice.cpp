/*
 * Maps a server's Content-Type to the short name of an FFmpeg demuxer by exact lookup in a fixed
 * table. Parameters after the first ';' are dropped, the rest is trimmed and lowercased, then
 * compared to each entry in turn. A type not in the table gives null, leaving the choice to
 * probing.
 */
#include "platform/bass/demuxer_choice.h"

#include <cctype>
#include <string>

#include "platform/bass/trim.h"

namespace orvanta::bass {

namespace {

// One table row: a lowercase media type and the demuxer name for it.
struct TypeDemuxer {
    std::string_view type;
    const char* demuxer;
};

// What Icecast, Shoutcast and the usual web servers send for the formats stations use.
constexpr TypeDemuxer kTypes[] = {
    {"audio/mpeg", "mp3"},    {"audio/mp3", "mp3"},         {"audio/mpeg3", "mp3"},
    {"audio/x-mpeg", "mp3"},  {"audio/x-mp3", "mp3"},       {"audio/mpa", "mp3"},
    {"audio/aac", "aac"},     {"audio/aacp", "aac"},        {"audio/x-aac", "aac"},
    {"audio/x-aacp", "aac"},  {"audio/aac-adts", "aac"},    {"application/ogg", "ogg"},
    {"audio/ogg", "ogg"},     {"audio/x-ogg", "ogg"},       {"audio/vorbis", "ogg"},
    {"audio/opus", "ogg"},    {"application/x-ogg", "ogg"}, {"audio/flac", "flac"},
    {"audio/x-flac", "flac"}, {"audio/wav", "wav"},         {"audio/x-wav", "wav"},
    {"audio/wave", "wav"},    {"video/mp2t", "mpegts"},
};

} // namespace

const char* DemuxerForContentType(std::string_view contentType) {
    // "Audio/MPEG; charset=x" becomes "audio/mpeg", which maps to "mp3". With no ';', find gives
    // npos and substr keeps the whole text.
    std::string type(TrimSpace(contentType.substr(0, contentType.find(';'))));
    for (char& c : type)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const TypeDemuxer& entry : kTypes)
        if (entry.type == type)
            return entry.demuxer;
    // This also covers an empty or all-blank type.
    return nullptr;
}

} // namespace orvanta::bass
