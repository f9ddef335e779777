/*
 * Puts a new station into the settings window's two lists and the main window's lists, and checks
 * whether an address is already in either set. AppendStationToLists adds the name to ListBox1 and
 * the URL to ListBox2 in the same step, so entries at the same index belong together.
 * StationUrlListed compares addresses through UrlKey. The settings window (Form2) and the main
 * window link may each be absent; when one is, its lists are skipped.
 */
#include "settings/station_lists.h"

#include <algorithm>
#include <cctype>

#include "platform/bass/url_policy.h"
#include "platform/vcl/core/text.h"
#include "settings/form2.h"
#include "settings/main_window_link.h"

namespace {

// The address as the engine would open it, with the scheme and host in lower case; a text the
// engine refuses is compared as it stands, blanks around it aside.
std::string UrlKey(const std::string& url) {
    // A text that NormalizeStreamUrl refuses is kept as it is, so it still gets a key.
    std::string key = orvanta::bass::NormalizeStreamUrl(url).value_or(url);
    const std::size_t scheme = key.find("://");
    // Only the part before the first '/', '?' or '#' after "://" is lowered. With no scheme, end
    // is 0 and nothing is lowered, so "Ex.com" and "ex.com" stay different keys.
    const std::size_t hostEnd =
        scheme == std::string::npos ? 0 : key.find_first_of("/?#", scheme + 3);
    const std::size_t end = hostEnd == std::string::npos ? key.size() : hostEnd;
    std::transform(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(end), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t first = key.find_first_not_of(" \t\r\n");
    const std::size_t last = key.find_last_not_of(" \t\r\n");
    // An all-blank text gives an empty key, which equals the key of any other all-blank entry.
    return first == std::string::npos ? std::string() : key.substr(first, last - first + 1);
}

} // namespace

bool AppendStationToLists(const std::string& name, const std::string& url) {
    const std::string oneLineName = vcl::WithoutLineBreaks(name);
    const std::string oneLineUrl = vcl::WithoutLineBreaks(url);
    if (oneLineName.empty() || oneLineUrl.empty())
        return false;
    // Without the settings window, the station still goes to the main window.
    if (Form2) {
        Form2->ListBox1->Items().Add(oneLineName);
        Form2->ListBox2->Items().Add(oneLineUrl);
    }
    if (TMainWindowLink* player = MainWindowLink())
        player->AppendStation(oneLineName, oneLineUrl);
    return true;
}

bool StationUrlListed(const std::string& url) {
    const std::string key = UrlKey(url);
    const auto listed = [&key](const vcl::TStrings& urls) {
        return std::any_of(urls.begin(), urls.end(),
                           [&key](const std::string& u) { return UrlKey(u) == key; });
    };
    // The settings window's URLs are searched first; the main window is asked only when no match
    // is found there.
    if (Form2 && listed(Form2->ListBox2->Items()))
        return true;
    TMainWindowLink* player = MainWindowLink();
    return player && listed(player->StationUrls());
}
