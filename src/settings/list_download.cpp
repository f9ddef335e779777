#include "settings/list_download.h"

#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/core/files.h"
#include "platform/vcl/core/replacement_stream.h"

#ifndef ORVANTA_LIST_UPDATE_URL
#define ORVANTA_LIST_UPDATE_URL ""
#endif

std::string_view BuiltInListUpdateUrl() {
    return ORVANTA_LIST_UPDATE_URL;
}

std::string ListUpdateBaseUrl(const vcl::TIniFile& settings, std::string_view builtIn) {
    const auto trimmed = [](std::string url) {
        while (!url.empty() && (url.back() == '/' || url.back() == ' ' || url.back() == '\t'))
            url.pop_back();
        url.erase(0, url.find_first_not_of(" \t"));
        return url;
    };
    // A key left empty counts as not set.
    std::string url = trimmed(settings.ReadString("update", "a", ""));
    if (url.empty())
        url = trimmed(std::string(builtIn));
    if (url.empty())
        throw vcl::Exception("Не задан адрес сайта со списком станций. Укажите его в файле " +
                             settings.FileName() +
                             ": раздел [update], ключ a (например, a=http://example.com).");
    return url;
}

void DownloadStationLists(TIdHTTP& http, const vcl::TIniFile& settings,
                          const std::string& startDir) {
    const std::string site = ListUpdateBaseUrl(settings);
    // Replaced as the pair "Сохранить" writes, so a start after a crash finishes or drops the
    // download as it does a save. Each file is opened just before its request, so a file that
    // cannot be replaced stops the download before that request is made.
    vcl::TReplacementFilePair lists(vcl::JoinPath(startDir, "names.txt"),
                                    vcl::JoinPath(startDir, "sait.txt"));
    vcl::TStream& names = lists.Open(0);
    http.Get(site + "/names.txt", names);
    vcl::TStream& sait = lists.Open(1);
    http.Get(site + "/sait.txt", sait);
    lists.Commit();
}
