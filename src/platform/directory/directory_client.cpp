/*
 * Searches a station directory over HTTP or HTTPS with curl. SearchDirectory takes the configured
 * server or discovers a list. For each server it builds a query with SearchUrl, runs Fetch and
 * turns the raw outcome into a result with FromFetched, moving on only while Retryable accepts the
 * failure. Fetch drives one transfer through a multi handle; while waiting, it lends that handle
 * to TTransferWatch, so TDirectoryCancel::Cancel can wake the wait and stop the loop.
 */
#include "platform/directory/directory_client.h"

#include "platform/directory/directory_json.h"
#include "platform/directory/directory_servers.h"
#include "platform/http/curl_handles.h"

#include <curl/curl.h>

#include <memory>

namespace orvanta::directory {

namespace {

using orvanta::http::CurlPtr;
using orvanta::http::InitCurlOnce;
using orvanta::http::MultiPtr;
using orvanta::http::SlistPtr;

std::string Escaped(CURL* curl, const std::string& text) {
    char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        return {};
    std::string out(escaped);
    curl_free(escaped);
    return out;
}

struct Fetched {
    CURLcode Code = CURLE_OK;
    long Status = 0;
    std::string Body;
    bool TooLarge = false;
    std::string ErrorText;
};

struct BodySink {
    std::string* Body;
    std::int64_t Max;
    bool* TooLarge;
    static size_t Write(char* data, size_t size, size_t count, void* self) {
        auto& sink = *static_cast<BodySink*>(self);
        const size_t n = size * count;
        // Returning less than was handed in makes curl end the transfer with CURLE_WRITE_ERROR.
        // For example, with Max 1000, 900 bytes held and a 200-byte chunk, the total of 1100
        // exceeds the limit and the whole chunk is refused.
        if (static_cast<std::int64_t>(sink.Body->size() + n) > sink.Max) {
            *sink.TooLarge = true;
            return 0;
        }
        sink.Body->append(data, n);
        return n;
    }
};

bool Retryable(const Fetched& f) {
    if (f.Code == CURLE_OK)
        return f.Status >= 500;
    // Transport failures move on to the next server, except an oversized body, whether refused by
    // the write callback or reported as CURLE_FILESIZE_EXCEEDED.
    return f.Code != CURLE_WRITE_ERROR && f.Code != CURLE_FILESIZE_EXCEEDED;
}

} // namespace

// Hands the transfer being waited on to the cancel object for as long as the wait lasts.
class TTransferWatch {
public:
    TTransferWatch(TDirectoryCancel& cancel, CURLM* multi) : FCancel(cancel) {
        std::lock_guard lock(FCancel.FLock);
        FCancel.FMulti = multi;
    }
    ~TTransferWatch() {
        std::lock_guard lock(FCancel.FLock);
        FCancel.FMulti = nullptr;
    }
    TTransferWatch(const TTransferWatch&) = delete;
    TTransferWatch& operator=(const TTransferWatch&) = delete;

private:
    TDirectoryCancel& FCancel;
};

void TDirectoryCancel::Cancel() {
    std::lock_guard lock(FLock);
    FCancelled = true;
    // Waking the multi handle ends the current curl_multi_poll early, so the fetch loop sees the
    // flag without waiting out its one-second poll.
    if (FMulti)
        curl_multi_wakeup(static_cast<CURLM*>(FMulti));
}

std::string DirectoryUserAgent() {
    return std::string("Orvanta/") + ORVANTA_VERSION;
}

TDirectoryOptions DefaultDirectoryOptions(const std::string& baseUrl) {
    TDirectoryOptions options;
    options.BaseUrl = baseUrl;
    options.DiscoverServers = [] { return DiscoverDirectoryServers(SystemResolver()); };
    return options;
}

std::string SearchUrl(const std::string& baseUrl, const TDirectoryQuery& query) {
    InitCurlOnce();
    const CurlPtr curl(curl_easy_init());
    std::string base = baseUrl;
    // Trailing slashes are dropped so the path joins with exactly one: "base//" gives
    // "base/json/stations/search?".
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    std::string url = base + "/json/stations/search?";
    const auto add = [&](const char* key, const std::string& value) {
        if (!value.empty())
            url += std::string(key) + "=" + Escaped(curl.get(), value) + "&";
    };
    add("name", query.Name);
    add("countrycode", query.CountryCode);
    add("tag", query.Tag);
    return url + "hidebroken=true&order=clickcount&reverse=true&limit=100";
}

namespace {

Fetched Fetch(const std::string& url, const TDirectoryOptions& options, TDirectoryCancel& cancel) {
    Fetched f;
    const CurlPtr curl(curl_easy_init());
    const MultiPtr multi(curl_multi_init());
    if (!curl || !multi) {
        f.Code = CURLE_FAILED_INIT;
        return f;
    }
    // On failure curl writes its own message here; if the buffer stays empty, the generic text for
    // the code is used instead.
    char errorText[CURL_ERROR_SIZE] = {};
    BodySink sink{&f.Body, options.MaxBodyBytes, &f.TooLarge};
    SlistPtr headers(curl_slist_append(nullptr, "Accept: application/json"));
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
    // As the list download does: no proxy from the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_USERAGENT, options.UserAgent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, ""); // whatever compression curl can undo
    // NOSIGNAL keeps curl from using signals for its timeouts, which matters in multi-threaded
    // programs.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.ConnectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.TotalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &BodySink::Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);

    curl_multi_add_handle(multi.get(), c);
    {
        TTransferWatch watch(cancel, multi.get());
        int running = 1;
        // Each poll waits at most a second, so cancellation is noticed within that time even
        // without a wakeup.
        while (running && !cancel.Cancelled()) {
            if (curl_multi_perform(multi.get(), &running) != CURLM_OK)
                break;
            if (running)
                curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
        }
    }
    f.Code = CURLE_OK;
    bool finished = false;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c) {
            f.Code = msg->data.result;
            finished = true;
        }
    // If the loop ended by cancellation or a multi error before curl reported completion, the
    // transfer counts as aborted.
    if (!finished && f.Code == CURLE_OK)
        f.Code = CURLE_ABORTED_BY_CALLBACK;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &f.Status);
    f.ErrorText = errorText[0] ? errorText : curl_easy_strerror(f.Code);
    curl_multi_remove_handle(multi.get(), c);
    return f;
}

TDirectoryResult FromFetched(const Fetched& f) {
    TDirectoryResult result;
    result.HttpStatus = static_cast<int>(f.Status);
    result.Detail = f.ErrorText;
    // A body over the limit surfaces as a write error, so TooLarge is checked before the switch
    // would turn that code into Connect.
    if (f.TooLarge || f.Code == CURLE_FILESIZE_EXCEEDED) {
        result.Error = TDirectoryError::BadAnswer;
        return result;
    }
    switch (f.Code) {
    case CURLE_OK:
        break;
    case CURLE_OPERATION_TIMEDOUT:
        result.Error = TDirectoryError::Timeout;
        return result;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    default:
        result.Error = TDirectoryError::Connect;
        return result;
    }
    // A transport success with a non-2xx status is still a failure. For example, 503 gives Detail
    // "HTTP 503" and, being 5xx, lets the next server be tried.
    if (f.Status < 200 || f.Status >= 300) {
        result.Error = TDirectoryError::HttpStatus;
        result.Detail = "HTTP " + std::to_string(f.Status);
        return result;
    }
    TParsedStations parsed = ParseDirectoryStations(f.Body);
    if (!parsed.Valid) {
        result.Error = TDirectoryError::BadAnswer;
        result.Detail = "not a JSON array";
        return result;
    }
    result.Stations = std::move(parsed.Stations);
    result.Hidden = parsed.Hidden;
    result.Detail.clear();
    return result;
}

} // namespace

TDirectoryResult SearchDirectory(const TDirectoryQuery& query, const TDirectoryOptions& options,
                                 TDirectoryCancel& cancel) {
    InitCurlOnce();
    TDirectoryResult result;
    std::vector<std::string> servers;
    if (!options.BaseUrl.empty())
        servers.push_back(options.BaseUrl);
    else if (options.DiscoverServers)
        servers = options.DiscoverServers();
    // Checked after discovery as well, so a cancel during discovery returns before any fetch
    // starts.
    if (cancel.Cancelled()) {
        result.Error = TDirectoryError::Cancelled;
        return result;
    }
    if (servers.empty()) {
        result.Error = TDirectoryError::NoServers;
        return result;
    }
    const std::size_t tries =
        std::min<std::size_t>(servers.size(), std::max(1, options.MaxServers));
    for (std::size_t i = 0; i < tries; ++i) {
        const Fetched fetched = Fetch(SearchUrl(servers[i], query), options, cancel);
        if (cancel.Cancelled()) {
            // A cancel discards any earlier server's result, so the caller sees only Cancelled.
            result = {};
            result.Error = TDirectoryError::Cancelled;
            return result;
        }
        result = FromFetched(fetched);
        if (result.Error == TDirectoryError::None || !Retryable(fetched))
            return result;
    }
    // Every try failed in a retryable way, so the last server's error is returned.
    return result;
}

} // namespace orvanta::directory
