// The HTTP client component against loopback servers: bodies byte for byte with their progress
// events, the request it sends, cookies, and every way a transfer can fail, each with its own
// clear error and with nothing of an error page in the caller's stream.
#include "platform/http/idhttp.h"
#include "platform/vcl/core/streams.h"

#include <gtest/gtest.h>

#include "support/closed_port.h"
#include "support/stream_server.h"
#include "support/tls_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>

namespace {

using orvanta::test::BodyRoute;
using orvanta::test::ClosedLoopbackSite;
using orvanta::test::Route;
using orvanta::test::StatusRoute;
using orvanta::test::StreamServer;
using orvanta::test::TlsServer;
using namespace std::chrono_literals;
using namespace std::string_literals;

// The component's default body limit is four of these.
constexpr std::int64_t kMiB = 1024 * 1024;

// A station list as the publisher keeps it: Windows-1251 names, CR LF line ends, `size` bytes.
// A NUL and a lone LF near the start show that nothing is interpreted on the way.
std::string ListBytes(std::size_t size) {
    // The s suffix makes this a std::string literal, so the embedded NUL and what follows it are
    // kept rather than ending the text.
    std::string text = "\xd0\xe0\xe4\xe8\xee\0\n"s;
    for (int i = 0; text.size() < size; ++i)
        text += "\xd0\xe0\xe4\xe8\xee \xc1\xe0\xe9\xea\xe0\xeb " + std::to_string(i) + "\r\n";
    // Lines are appended until size is reached, then the last one is cut, so the result is exactly
    // size bytes even mid-line.
    text.resize(size);
    return text;
}

Route Redirect(const std::string& location) {
    // A 302 carrying the given Location and no body.
    return StatusRoute(302, {}, location);
}

// What the progress events reported, in order.
struct Events {
    // fromHttp and read record whether the sender was the component and the mode was reading, so
    // every event can be checked for both.
    struct Event {
        char kind; // 'b'egin, 'w'ork, 'e'nd
        std::int64_t value;
        bool fromHttp;
        bool read;
    };
    std::vector<Event> list;

    // The handlers capture this and http, so both must outlive every Get made on http.
    void Bind(TIdHTTP& http) {
        http.OnWorkBegin = [this, &http](vcl::TObject* s, TWorkMode m, std::int64_t total) {
            list.push_back({'b', total, s == &http, m == wmRead});
        };
        http.OnWork = [this, &http](vcl::TObject* s, TWorkMode m, std::int64_t count) {
            list.push_back({'w', count, s == &http, m == wmRead});
        };
        http.OnWorkEnd = [this, &http](vcl::TObject* s, TWorkMode m) {
            list.push_back({'e', 0, s == &http, m == wmRead});
        };
    }
    // Runs of one kind collapse into one letter, so begin, any number of works and end read as
    // bwe.
    std::string Kinds() const {
        std::string kinds;
        for (const Event& e : list)
            if (kinds.empty() || kinds.back() != e.kind)
                kinds += e.kind;
        return kinds;
    }
};

// Runs a Get expected to fail and returns the error's text ("" and a failure when it did not).
template <class E>
std::string FailureText(TIdHTTP& http, const std::string& url, vcl::TStream& stream) {
    // A wrong exception type still returns its text after recording a failure, so the content
    // checks that follow still run.
    try {
        http.Get(url, stream);
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "wrong error kind for " << url << ": " << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no error for " << url;
    return {};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ContentLength -1 and the zero range mean none set; both timeouts are in milliseconds, 15 s to
// read and 5 s to connect.
TEST(IdHttp, DefaultsAreTheComponentsSettingsAndLimits) {
    TIdHTTP http(nullptr);
    EXPECT_EQ(http.Request.UserAgent, "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(http.Request.Accept, "text/html, */*");
    EXPECT_EQ(http.Request.ContentType, "text/html");
    EXPECT_EQ(http.Request.ContentLength, -1);
    EXPECT_EQ(http.Request.ContentRangeStart, 0);
    EXPECT_EQ(http.Request.ContentRangeEnd, 0);
    EXPECT_FALSE(http.Request.BasicAuthentication);
    EXPECT_EQ(http.ReadTimeout(), 15000);
    EXPECT_EQ(http.ConnectTimeout(), 5000);
    EXPECT_EQ(http.MaxContentLength(), 4 * kMiB);
    EXPECT_EQ(http.RedirectMaximum(), 5);
}

TEST(IdHttp, BodyArrivesByteForByteWithItsProgress) {
    // 64 KiB sent in 8 KiB chunks 5 ms apart makes about eight pieces, enough for several work
    // events.
    const std::string list = ListBytes(64 * 1024);
    for (const bool announced : {true, false}) {
        SCOPED_TRACE(announced ? "with Content-Length" : "without Content-Length");
        StreamServer server;
        Route route = BodyRoute(list);
        route.contentLength = announced;
        route.chunkBytes = 8 * 1024; // a trickle, so progress comes in several steps
        route.chunkIntervalMs = 5;
        server.Add("/names.txt", route);

        TIdHTTP http(nullptr);
        Events events;
        events.Bind(http);
        vcl::TMemoryStream stream;
        http.Get(server.Url("/names.txt"), stream);

        EXPECT_EQ(stream.DataString(), list);
        EXPECT_EQ(http.ResponseCode(), 200);
        EXPECT_EQ(http.ResponseText(), "HTTP/1.1 200 OK");
        ASSERT_EQ(events.Kinds(), "bwe");
        // The size the server announced, or 0 for none.
        EXPECT_EQ(events.list.front().value, announced ? std::int64_t(list.size()) : 0);
        std::int64_t last = 0;
        int works = 0;
        // Each work event carries the running byte count, so the values must grow strictly and end
        // at the full size; at least two show the progress came in steps.
        for (const auto& e : events.list) {
            EXPECT_TRUE(e.fromHttp);
            EXPECT_TRUE(e.read);
            if (e.kind == 'w') {
                EXPECT_GT(e.value, last);
                last = e.value;
                ++works;
            }
        }
        EXPECT_EQ(last, std::int64_t(list.size()));
        EXPECT_GE(works, 2);
    }
}

// With no body, begin still reports 0 and end follows, with no work event in between.
TEST(IdHttp, EmptyBodyStillBeginsAndEndsItsWork) {
    StreamServer server;
    server.Add("/names.txt", BodyRoute(""));
    TIdHTTP http(nullptr);
    Events events;
    events.Bind(http);
    vcl::TMemoryStream stream;
    http.Get(server.Url("/names.txt"), stream);
    EXPECT_EQ(stream.DataString(), "");
    EXPECT_EQ(events.Kinds(), "be");
    EXPECT_EQ(events.list.front().value, 0);
}

TEST(IdHttp, RequestCarriesTheComponentsHeadersAndIgnoresProxySettings) {
    StreamServer server;
    server.Add("/names.txt", BodyRoute("a\r\n"));
    // A proxy from the environment would make the request fail: nothing listens there.
    const std::string deadProxy = ClosedLoopbackSite();
    // Only these six are pointed at the closed port; the no_proxy pair is just cleared, so nothing
    // exempts loopback from the proxy.
    const char* proxyVars[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                               "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
    // Each variable touched is saved first and put back after the Get, set or unset as it was, so
    // later tests see the same environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        const char* value = std::getenv(name);
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        ::unsetenv(name);
    }
    for (const char* name : proxyVars)
        ::setenv(name, deadProxy.c_str(), 1);

    TIdHTTP http(nullptr);
    vcl::TMemoryStream stream;
    // EXPECT_NO_THROW rather than an assertion, so the restore below always runs.
    EXPECT_NO_THROW(http.Get(server.Url("/names.txt"), stream));

    for (const auto& [name, value] : saved) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    EXPECT_EQ(stream.DataString(), "a\r\n");
    const std::string head = server.LastRequestHead("/names.txt");
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET /names.txt HTTP/1.1");
    EXPECT_TRUE(Contains(head, "\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"));
    EXPECT_TRUE(Contains(head, "\r\nAccept: text/html, */*\r\n"));
    // No range, credentials, compression request or proxy header may appear.
    for (const char* absent : {"Range:", "Authorization:", "Accept-Encoding:", "Proxy"})
        EXPECT_FALSE(Contains(head, absent)) << absent << " in\n" << head;
}

TEST(IdHttp, CookiesAreKeptForTheComponentsLifetime) {
    StreamServer server;
    Route login = BodyRoute("ok");
    login.extraHeaders = "Set-Cookie: session=42; Path=/\r\n";
    server.Add("/login", login);
    server.Add("/names.txt", BodyRoute("a\r\n"));
    vcl::TMemoryStream stream;
    {
        TIdHTTP http(nullptr);
        http.Get(server.Url("/login"), stream);
        http.Get(server.Url("/names.txt"), stream);
        EXPECT_TRUE(Contains(server.LastRequestHead("/names.txt"), "\r\nCookie: session=42"));
    }
    // A new component starts with no cookies.
    TIdHTTP fresh(nullptr);
    fresh.Get(server.Url("/names.txt"), stream);
    EXPECT_FALSE(Contains(server.LastRequestHead("/names.txt"), "Cookie:"));
}

TEST(IdHttp, FailuresRaiseClearErrorsAndNoErrorPageReachesTheStream) {
    StreamServer server;
    // A 404 with an HTML body, copied below as a 500: neither body may reach the stream.
    Route missing;
    missing.kind = Route::Kind::Status;
    missing.status = 404;
    missing.body = "<html>not here</html>";
    server.Add("/missing", missing);
    Route broken = missing;
    broken.status = 500;
    server.Add("/broken", broken);
    server.Add("/to-file", Redirect("file:///etc/passwd"));
    server.Add("/to-ftp", Redirect("ftp://127.0.0.1/names.txt"));
    // Six redirects lead from /hop0 to /hop6, one more than the limit of 5, so the chain fails
    // before any body is read.
    for (int i = 0; i < 6; ++i) // /hop0 -> /hop1 -> ... -> /hop6
        server.Add("/hop" + std::to_string(i), Redirect("/hop" + std::to_string(i + 1)));
    server.Add("/hop6", BodyRoute("far\r\n"));

    const std::string unreachable = ClosedLoopbackSite() + "/names.txt";
    // Each case names the call to run, typed by the exception expected, and the pieces its text
    // must contain: the status line with the URL for protocol errors, the refused target, or the
    // redirect count.
    const struct {
        std::string url;
        std::function<std::string(TIdHTTP&, const std::string&, vcl::TStream&)> run;
        std::vector<std::string> says;
    } cases[] = {
        {unreachable, FailureText<EIdException>, {"Failed to connect", unreachable}},
        {server.Url("/missing"),
         FailureText<EIdHTTPProtocolException>,
         {"HTTP/1.0 404 Status (" + server.Url("/missing") + ")"}},
        {server.Url("/broken"), FailureText<EIdHTTPProtocolException>, {"HTTP/1.0 500 Status"}},
        {server.Url("/to-file"),
         FailureText<EIdException>,
         {"Redirect to file:///etc/passwd refused", server.Url("/to-file")}},
        {server.Url("/to-ftp"), FailureText<EIdException>, {"Redirect to ftp://", "refused"}},
        {"file:///etc/passwd", FailureText<EIdException>, {"Only http and https"}},
        {server.Url("/hop0"), FailureText<EIdException>, {"More than 5 redirects"}},
    };
    for (const auto& c : cases) {
        TIdHTTP http(nullptr);
        Events events;
        events.Bind(http);
        vcl::TMemoryStream stream;
        const std::string text = c.run(http, c.url, stream);
        for (const std::string& part : c.says)
            EXPECT_TRUE(Contains(text, part)) << "'" << part << "' not in: " << text;
        // No bytes and no progress events on any failure, the error bodies included.
        EXPECT_EQ(stream.DataString(), "") << c.url;
        EXPECT_EQ(events.Kinds(), "") << c.url;
    }
    TIdHTTP http(nullptr);
    vcl::TMemoryStream stream;
    // Protocol errors also carry the code, on the exception and on the component alike.
    try {
        http.Get(server.Url("/missing"), stream);
    } catch (const EIdHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode(), 404);
        EXPECT_EQ(http.ResponseCode(), 404);
    }
}

TEST(IdHttp, RedirectsAreFollowedUpToTheLimit) {
    StreamServer server;
    // Absolute Locations here, relative ones in the failure test; five hops is exactly the limit
    // and still succeeds.
    for (int i = 0; i < 5; ++i)
        server.Add("/hop" + std::to_string(i),
                   Redirect(server.Url("/hop" + std::to_string(i + 1))));
    server.Add("/hop5", BodyRoute("arrived\r\n"));
    TIdHTTP http(nullptr);
    vcl::TMemoryStream stream;
    http.Get(server.Url("/hop0"), stream); // five redirects
    EXPECT_EQ(stream.DataString(), "arrived\r\n");
    // The final route is asked only once, so no hop was repeated.
    EXPECT_EQ(server.Requests("/hop5"), 1);
}

TEST(IdHttp, StallIsGivenUpAfterTheReadTimeoutWithoutAByte) {
    StreamServer server;
    // Two stalls: no body at all, or 4000 of 10000 bytes and then silence; both must end the same
    // way.
    Route silent; // headers, then nothing
    silent.kind = Route::Kind::Stall;
    server.Add("/silent", silent);
    Route halfway = BodyRoute(ListBytes(10000));
    halfway.stallAfterBytes = 4000;
    server.Add("/halfway", halfway);
    for (const char* path : {"/silent", "/halfway"}) {
        TIdHTTP http(nullptr);
        http.SetReadTimeout(300); // the 15 s of real use, shortened
        vcl::TMemoryStream stream;
        const auto start = std::chrono::steady_clock::now();
        const std::string text = FailureText<EIdReadTimeout>(http, server.Url(path), stream);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(Contains(text, "timed out")) << text;
        // The message gives the limit in seconds, 300 ms shown as 0.3 s.
        EXPECT_TRUE(Contains(text, "0.3 s")) << text;
        EXPECT_GE(took, 300ms) << path;
        EXPECT_LT(took, 5s) << path;
    }
}

TEST(IdHttp, SlowButSteadyServerIsNotAStall) {
    // Ten pieces 100 ms apart: longer in total than the limit, but never silent that long.
    StreamServer server;
    // 10 chunks of 1000 bytes at 100 ms make about 1 s in total, while each gap stays under the
    // 400 ms limit: the read timeout counts silence, not the whole transfer.
    Route slow = BodyRoute(ListBytes(10000));
    slow.chunkBytes = 1000;
    slow.chunkIntervalMs = 100;
    server.Add("/names.txt", slow);
    TIdHTTP http(nullptr);
    http.SetReadTimeout(400);
    vcl::TMemoryStream stream;
    EXPECT_NO_THROW(http.Get(server.Url("/names.txt"), stream));
    EXPECT_EQ(stream.DataString(), ListBytes(10000));
}

TEST(IdHttp, BodiesUpToTheLimitArriveAndOneByteMoreIsRefused) {
    StreamServer server;
    // Exactly 4 MiB passes and one byte more is refused, both with and without Content-Length.
    const std::string limit = ListBytes(4 * kMiB);
    const std::string over = ListBytes(4 * kMiB + 1);
    const struct {
        std::string body;
        bool announced;
        bool refused;
    } cases[] = {
        {limit, true, false},
        {limit, false, false},
        {over, true, true},
        {over, false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = "/list" + std::to_string(n++);
        Route route = BodyRoute(c.body);
        route.contentLength = c.announced;
        server.Add(path, route);
        TIdHTTP http(nullptr);
        vcl::TMemoryStream stream;
        if (!c.refused) {
            http.Get(server.Url(path), stream);
            EXPECT_EQ(stream.DataString().size(), c.body.size()) << path;
            continue;
        }
        const std::string text = FailureText<EIdException>(http, server.Url(path), stream);
        EXPECT_TRUE(Contains(text, "larger than 4 MiB")) << text;
        // Without Content-Length the refusal comes while reading, so part of the body may already
        // be in the stream, but never more than the limit.
        EXPECT_LE(stream.DataString().size(), std::size_t(4 * kMiB)) << path;
        if (c.announced) { // refused before the body
            EXPECT_EQ(stream.DataString(), "") << path;
        }
    }
}

TEST(IdHttp, AnErrorInAProgressHandlerEndsTheTransferAndReachesTheCaller) {
    StreamServer server;
    Route slow = BodyRoute(ListBytes(20000));
    slow.chunkBytes = 1000;
    server.Add("/names.txt", slow);
    TIdHTTP http(nullptr);
    int ends = 0;
    // Every work event throws; the exception must leave Get unchanged, OnWorkEnd must still fire
    // exactly once, and the stream stays short of the full body.
    http.OnWork = [](vcl::TObject*, TWorkMode, std::int64_t) {
        throw vcl::Exception("stopped by the window");
    };
    http.OnWorkEnd = [&](vcl::TObject*, TWorkMode) { ++ends; };
    vcl::TMemoryStream stream;
    EXPECT_EQ(FailureText<vcl::Exception>(http, server.Url("/names.txt"), stream),
              "stopped by the window");
    EXPECT_EQ(ends, 1);
    EXPECT_LT(stream.DataString().size(), std::size_t(20000));
}

TEST(IdHttp, ConnectionThatIsNeverAcceptedTimesOutAtTheConnectLimit) {
    // A listener whose queue is full drops further connection attempts unanswered.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Backlog 0 plus four non-blocking connects fill the queue, and the 50 ms pause lets those
    // attempts reach the listener before the component tries.
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(50ms);

    TIdHTTP http(nullptr);
    http.SetConnectTimeout(300);
    vcl::TMemoryStream stream;
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";
    const auto start = std::chrono::steady_clock::now();
    const std::string text = FailureText<EIdConnectTimeout>(http, url, stream);
    const auto took = std::chrono::steady_clock::now() - start;
    // The message gives the limit in seconds and the URL in brackets.
    EXPECT_EQ(text, "Connection timed out after 0.3 s (" + url + ")");
    EXPECT_LT(took, 3s);
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
}

TEST(IdHttp, HttpsWorksWithATrustedCertificateAndHttpMayRedirectToIt) {
    TlsServer tls;
    // Skipped rather than failed when the TLS helper cannot start.
    if (!tls.Running())
        GTEST_SKIP() << "openssl s_server did not start";
    const std::string list = ListBytes(5000);
    tls.Add("names.txt", list);
    StreamServer server;
    server.Add("/names.txt", Redirect(tls.Url("names.txt")));

    TIdHTTP http(nullptr);
    // Trusts the helper's own certificate file, so its certificate is accepted.
    http.SetTrustedCertificates(tls.CertFile());
    vcl::TMemoryStream direct;
    http.Get(tls.Url("names.txt"), direct);
    EXPECT_EQ(direct.DataString(), list);
    vcl::TMemoryStream redirected;
    // The plain http route redirects to https, and the same component follows across the two
    // schemes.
    http.Get(server.Url("/names.txt"), redirected);
    EXPECT_EQ(redirected.DataString(), list);

    // A certificate nobody vouches for is refused, not silently accepted.
    TIdHTTP untrusting(nullptr);
    vcl::TMemoryStream refused;
    const std::string text = FailureText<EIdException>(untrusting, tls.Url("names.txt"), refused);
    // The refusal names the certificate, and no byte of the body reaches the stream.
    EXPECT_TRUE(Contains(text, "certificate")) << text;
    EXPECT_EQ(refused.DataString(), "");
}

} // namespace
