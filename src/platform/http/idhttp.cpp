/*
 * Implements TIdHTTP::Get over libcurl's easy interface. A Session keeps one curl handle for the
 * component's life, and each Get builds a Transfer that curl's header, body and progress callbacks
 * share. The callbacks only record what happened (status line, redirect target, error status,
 * stall, oversize, exception) and stop the transfer by their return value. Once curl_easy_perform
 * returns, Get detaches its per-call buffers and closes the progress events. It then turns the
 * recorded state and curl's code into one exception, in a fixed order of checks. Only a 2xx body
 * ever reaches the caller's stream.
 */
#include "platform/http/idhttp.h"

#include "platform/http/curl_handles.h"

#include "platform/vcl/core/streams.h"

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <mutex>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Only the web's own schemes, for the first request and for every redirect: a server must not
// be able to send the client to file: or any other scheme curl knows.
constexpr const char* kSchemes = "http,https";

using orvanta::http::CurlPtr;
using orvanta::http::SlistPtr;

// curl's global start-up comes first; if the handle cannot be made, the exception leaves the
// TIdHTTP constructor through Session.
CURL* NewHandle() {
    orvanta::http::InitCurlOnce();
    CURL* curl = curl_easy_init();
    if (!curl)
        throw EIdException("Cannot start the HTTP client");
    return curl;
}

// For example 5000 gives "5 s" and 2500 gives "2.5 s".
std::string Seconds(int ms) {
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    return vcl::Format("%.1f s", ms / 1000.0);
}

// Whole mebibytes only: 8388608 gives "8 MiB", but 1572864 gives "1572864 bytes".
std::string Bytes(std::int64_t n) {
    if (n >= 1024 * 1024 && n % (1024 * 1024) == 0)
        return std::to_string(n / (1024 * 1024)) + " MiB";
    return std::to_string(n) + " bytes";
}

std::string TrimLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.pop_back();
    return line;
}

// Case-insensitive prefix test; text shorter than the prefix never matches.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) !=
                                    std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

// The curl handle lives as long as the component, so its cookie engine (and the connections it
// may reuse) carry over from one Get to the next.
struct TIdHTTP::Session {
    CurlPtr curl{NewHandle()};
    Session() {
        // An empty file name turns curl's cookie engine on without reading any file.
        curl_easy_setopt(curl.get(), CURLOPT_COOKIEFILE, ""); // cookies in memory only
    }
};

// The state of one Get, shared with curl's callbacks. Callbacks never throw into curl: an error
// is kept and the transfer aborted, and Get raises it afterwards.
struct TIdHTTP::Transfer {
    Transfer(TIdHTTP& owner, vcl::TStream& target, CURL* handle)
        : http(owner), stream(target), curl(handle) {}
    TIdHTTP& http;
    vcl::TStream& stream;
    CURL* curl;
    // Starts when Get begins, so the stall watch also counts the time before the first header.
    SteadyClock::time_point lastByte = SteadyClock::now();
    std::int64_t received = 0;
    bool began = false;
    bool errorStatus = false;
    bool stalled = false;
    bool tooLarge = false;
    std::string statusLine;
    std::string location;
    std::exception_ptr error;

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        t.lastByte = SteadyClock::now();
        std::string line(data, n);
        // Every status line, one per redirect hop or interim answer, clears location, so location
        // belongs to the latest response.
        if (line.rfind("HTTP/", 0) == 0) {
            t.statusLine = TrimLineEnd(line);
            t.location.clear();
        } else if (StartsWithNoCase(line, "location:")) {
            std::string value = TrimLineEnd(line.substr(9));
            value.erase(0, value.find_first_not_of(" \t"));
            t.location = value;
        }
        return n;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto& t = *static_cast<Transfer*>(self);
        const std::size_t n = size * count;
        t.lastByte = SteadyClock::now();
        long code = 0;
        curl_easy_getinfo(t.curl, CURLINFO_RESPONSE_CODE, &code);
        // Returning fewer bytes than given makes curl abort the transfer. errorStatus then lets
        // Get report the HTTP status rather than curl's write error.
        if (code < 200 || code >= 300) {
            // An error page is not the resource: it never reaches the stream.
            t.errorStatus = true;
            return 0;
        }
        try {
            if (!t.began && !t.Begin())
                return 0;
            // The check comes before writing, so the stream never exceeds the limit. For example,
            // with a limit of 100 and 95 bytes received, a 10-byte chunk stops the transfer with
            // nothing of it written.
            if (t.received + static_cast<std::int64_t>(n) > t.http.FMaxContentLength) {
                t.tooLarge = true;
                return 0;
            }
            t.stream.WriteBuffer(data, static_cast<std::int64_t>(n));
            t.received += static_cast<std::int64_t>(n);
            if (t.http.OnWork)
                t.http.OnWork(&t.http, wmRead, t.received);
        } catch (...) {
            // Exceptions from the stream or OnWork are kept for Get to rethrow, since throwing
            // through curl's C code is not allowed.
            t.error = std::current_exception();
            return 0;
        }
        return n;
    }

    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto& t = *static_cast<Transfer*>(self);
        const auto quiet = SteadyClock::now() - t.lastByte;
        // A nonzero return aborts curl_easy_perform; stalled makes Get report a read timeout
        // instead of the abort.
        if (quiet > std::chrono::milliseconds(t.http.FReadTimeout)) {
            t.stalled = true;
            return 1;
        }
        return 0;
    }

    // Before the first body byte: the announced size goes to OnWorkBegin (0 when none).
    bool Begin() {
        // -1 means no length was announced. It passes the size check, and OnWorkBegin then gets 0.
        curl_off_t total = -1;
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
        if (total > http.FMaxContentLength) {
            tooLarge = true;
            return false;
        }
        began = true;
        if (http.OnWorkBegin)
            http.OnWorkBegin(&http, wmRead, total > 0 ? static_cast<std::int64_t>(total) : 0);
        return true;
    }
};

TIdHTTP::TIdHTTP(vcl::TComponent* AOwner)
    : vcl::TComponent(AOwner), FSession(std::make_unique<Session>()) {}

TIdHTTP::~TIdHTTP() = default;

void TIdHTTP::Get(const std::string& AURL, vcl::TStream& AResponseContent) {
    CURL* curl = FSession->curl.get();
    Transfer t(*this, AResponseContent, curl);
    char errorText[CURL_ERROR_SIZE] = {};

    SlistPtr headers;
    const auto addHeader = [&headers](const std::string& line) {
        // Each append may return a new list head, so ownership moves through release and reset.
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    addHeader("Accept: " + Request.Accept);
    if (!Request.ContentType.empty())
        addHeader("Content-Type: " + Request.ContentType);
    // For example start 0 and end 0 give no range, start 100 and end 0 give "100-", and start 100
    // and end 199 give "100-199".
    const std::string range =
        Request.ContentRangeStart == 0 && Request.ContentRangeEnd == 0
            ? std::string()
            : std::to_string(Request.ContentRangeStart) + "-" +
                  (Request.ContentRangeEnd > 0 ? std::to_string(Request.ContentRangeEnd) : "");

    curl_easy_setopt(curl, CURLOPT_URL, AURL.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kSchemes);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kSchemes);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(FRedirectMaximum));
    // An empty proxy also overrides http_proxy and the like from the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, Request.UserAgent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // The handle is reused, so every option is set on each call; nullptr clears a range left over
    // from the previous Get.
    curl_easy_setopt(curl, CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());
    // No Accept-Encoding: the body is stored exactly as the server has it.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, nullptr);
    // Stops curl from using signals, which a program with several threads needs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(FConnectTimeout));
    // curl itself refuses an answer whose announced length exceeds the limit, ending with
    // CURLE_FILESIZE_EXCEEDED.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(FMaxContentLength));
    // nullptr makes curl use its default certificate bundle.
    curl_easy_setopt(curl, CURLOPT_CAINFO,
                     FTrustedCertificates.empty() ? nullptr : FTrustedCertificates.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // Called at least once a second even while nothing arrives: the stall watch.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    const CURLcode result = curl_easy_perform(curl);

    // Nothing of this transfer may be touched once Get returns.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    // The header list and the range text are freed when Get returns, while the handle lives on, so
    // curl's pointers to them are cleared here.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_RANGE, nullptr);

    long code = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
    // The code of the last response after redirects, or 0 when no response arrived.
    FResponseCode = static_cast<int>(code);
    FResponseText = t.statusLine;

    // An empty body still is a transfer the caller's progress should see begin and end.
    if (result == CURLE_OK && code >= 200 && code < 300 && !t.began && !t.error) {
        try {
            // Begin can still refuse here, when the announced length exceeds the limit, which sets
            // tooLarge.
            t.Begin();
        } catch (...) {
            t.error = std::current_exception();
        }
    }
    // OnWorkEnd runs only after OnWorkBegin has run. An exception it throws is kept only if no
    // earlier one was.
    if (t.began && OnWorkEnd) {
        try {
            OnWorkEnd(this, wmRead);
        } catch (...) {
            if (!t.error)
                t.error = std::current_exception();
        }
    }
    // A callback's exception outranks every HTTP or curl error below.
    if (t.error)
        std::rethrow_exception(t.error);

    const std::string where = " (" + AURL + ")";
    // The status is checked before curl's code. For example, a 404 aborted in OnBody ends in a
    // curl write error but is reported as "HTTP/1.1 404 Not Found (url)".
    if (t.errorStatus || (result == CURLE_OK && (code < 200 || code >= 300))) {
        const std::string line =
            t.statusLine.empty() ? "HTTP " + std::to_string(code) : t.statusLine;
        throw EIdHTTPProtocolException(line + where, static_cast<int>(code));
    }
    // For example, with FReadTimeout at 10000 the message says "for 10 s".
    if (t.stalled)
        throw EIdReadTimeout("Read timed out: no data from the server for " +
                             Seconds(FReadTimeout) + where);
    if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        throw EIdException("The response is larger than " + Bytes(FMaxContentLength) + where);
    switch (result) {
    case CURLE_OK:
        return;
    // The connect timeout is the only time limit this code gives curl, so this code is reported as
    // a connect timeout.
    case CURLE_OPERATION_TIMEDOUT:
        throw EIdConnectTimeout("Connection timed out after " + Seconds(FConnectTimeout) + where);
    case CURLE_UNSUPPORTED_PROTOCOL:
        // location holds the last Location header, which is the redirect that curl refused to
        // follow.
        if (!t.location.empty())
            throw EIdException("Redirect to " + t.location +
                               " refused: only http and https are followed" + where);
        throw EIdException("Only http and https addresses can be downloaded" + where);
    case CURLE_TOO_MANY_REDIRECTS:
        throw EIdException("More than " + std::to_string(FRedirectMaximum) + " redirects" + where);
    default:
        // curl's own detailed message is preferred; the generic text for the code is used only
        // when curl left the buffer empty.
        throw EIdException((errorText[0] ? std::string(errorText) : curl_easy_strerror(result)) +
                           where);
    }
}
