/*
 * Turns the directory's JSON answer into stations. The body must parse as a JSON array, and Valid
 * is set as soon as it does, so an empty array is valid with no stations. Each element must be an
 * object whose text fields are strings or absent, with a URL that the engine's URL policy accepts.
 * Any other element is counted in Hidden and skipped. StringField decides each field, TrimmedUrl
 * strips the chosen URL's ends, and OneLineName cleans the name.
 */
#include "platform/directory/directory_json.h"

#include "platform/bass/url_policy.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace orvanta::directory {

namespace {

// A string field; absent or null is empty, another type means the entry is broken.
bool StringField(const QJsonObject& object, const char* key, std::string& out) {
    // A missing key gives an undefined value, which counts as empty just like JSON null.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) {
        out.clear();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString().toStdString();
    return true;
}

std::string TrimmedUrl(const std::string& url) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t first = 0, last = url.size();
    while (first < last && blank(url[first]))
        ++first;
    while (last > first && blank(url[last - 1]))
        --last;
    return url.substr(first, last - first);
}

} // namespace

std::string OneLineName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name)
        out += static_cast<unsigned char>(c) < ' ' || c == 0x7f ? ' ' : c;
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

TParsedStations ParseDirectoryStations(std::string_view body) {
    TParsedStations parsed;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(body.data(), static_cast<qsizetype>(body.size())), &error);
    // A parse error or a non-array body returns no stations, Hidden 0 and Valid false.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return parsed;
    parsed.Valid = true;
    for (const QJsonValue& value : document.array()) {
        if (!value.isObject()) {
            ++parsed.Hidden;
            continue;
        }
        const QJsonObject object = value.toObject();
        TDirectoryStation station;
        std::string name, url, resolved;
        if (!StringField(object, "name", name) || !StringField(object, "url", url) ||
            !StringField(object, "url_resolved", resolved) ||
            !StringField(object, "country", station.Country) ||
            !StringField(object, "countrycode", station.CountryCode) ||
            !StringField(object, "codec", station.Codec) ||
            !StringField(object, "tags", station.Tags)) {
            ++parsed.Hidden;
            continue;
        }
        // An inner control character stays, so the URL policy refuses the entry.
        station.Url = TrimmedUrl(TrimmedUrl(resolved).empty() ? url : resolved);
        if (station.Url.empty() || !bass::NormalizeStreamUrl(station.Url)) {
            ++parsed.Hidden;
            continue;
        }
        station.Name = OneLineName(name);
        if (station.Name.empty())
            station.Name = station.Url;
        const QJsonValue bitrate = object.value(QLatin1String("bitrate"));
        // Only a JSON number strictly between 0 and 100000 is taken; for example 128 gives 128,
        // while -1, 0 or "128" as a string leave 0.
        if (bitrate.isDouble() && bitrate.toDouble() > 0 && bitrate.toDouble() < 100000)
            station.Bitrate = bitrate.toInt();
        parsed.Stations.push_back(std::move(station));
    }
    return parsed;
}

} // namespace orvanta::directory
