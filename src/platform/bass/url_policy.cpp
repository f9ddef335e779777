/*
 * Checks and rewrites station addresses. NormalizeStreamUrl admits only http and https addresses
 * with a host part, lower-cases the scheme, and escapes spaces. ResolveUrl turns a playlist entry
 * into an absolute address, using the playlist's own address as the base.
 */
#include "platform/bass/url_policy.h"

#include <algorithm>
#include <cctype>

namespace orvanta::bass {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    // Only the text is folded, so the prefix must be given in lower case.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

std::string_view Trim(std::string_view s) {
    // Every byte up to and including a space counts as blank, so tabs, CR, LF and other control
    // bytes are trimmed as well.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<std::string> NormalizeStreamUrl(std::string_view url) {
    url = Trim(url);
    std::size_t schemeEnd = 0;
    if (StartsWithNoCase(url, "http://"))
        schemeEnd = 7;
    else if (StartsWithNoCase(url, "https://"))
        schemeEnd = 8;
    else
        return std::nullopt;
    if (url.size() == schemeEnd || url[schemeEnd] == '/')
        return std::nullopt;
    // FFmpeg knows its protocols by their lower-case names only.
    std::string out = schemeEnd == 7 ? "http://" : "https://";
    out.reserve(url.size());
    for (char c : url.substr(schemeEnd)) {
        const auto u = static_cast<unsigned char>(c);
        // Inner spaces become %20, any other control byte or DEL rejects the whole URL, and bytes
        // above 0x7f pass unchanged.
        if (c == ' ')
            out += "%20";
        else if (u < ' ' || u == 0x7f)
            return std::nullopt;
        else
            out += c;
    }
    return out;
}

std::string ResolveUrl(std::string_view base, std::string_view ref) {
    ref = Trim(ref);
    const std::size_t schemeSep = ref.find("://");
    // A ref whose scheme is made only of letters, digits, +, - or . is already absolute and is
    // kept as it is.
    if (schemeSep != std::string_view::npos && schemeSep > 0 &&
        std::all_of(ref.begin(), ref.begin() + schemeSep, [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return std::string(ref);
    const std::size_t baseScheme = base.find("://");
    // Without a scheme in the base, the ref is returned unchanged.
    if (baseScheme == std::string_view::npos)
        return std::string(ref);
    if (ref.starts_with("//"))
        return std::string(base.substr(0, baseScheme + 1)) + std::string(ref);
    const std::size_t hostEnd = base.find_first_of("/?#", baseScheme + 3);
    const std::string_view origin = base.substr(0, hostEnd);
    if (ref.starts_with("/"))
        return std::string(origin) + std::string(ref);
    std::string_view path =
        hostEnd == std::string_view::npos ? std::string_view("/") : base.substr(hostEnd);
    path = path.substr(0, path.find_first_of("?#"));
    path = path.substr(0, path.rfind('/') + 1);
    if (path.empty())
        path = "/";
    return std::string(origin) + std::string(path) + std::string(ref);
}

} // namespace orvanta::bass
