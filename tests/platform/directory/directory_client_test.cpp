// The directory client against loopback servers: what a request carries, which answers give
// stations and which errors, moving on to another server, the time limits, stopping a search
// from another thread, finding the servers by name, and the worker-thread search handing its
// result back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/directory/directory_client.h"
#include "platform/directory/directory_search.h"
#include "platform/directory/directory_servers.h"
#include "stream_server.h"
#include "support/closed_port.h"

namespace orvanta::directory {
namespace {

using orvanta::test::BodyRoute;
using orvanta::test::ClosedLoopbackSite;
using orvanta::test::Route;
using orvanta::test::StatusRoute;
using orvanta::test::StreamServer;
using Clock = std::chrono::steady_clock;

// Path the client appends to each server base; routes below register under it, with a prefix when
// one server plays several bases.
constexpr char kSearchPath[] = "/json/stations/search";

// Three entries of which only two survive parsing: the second has a file: URL and is refused,
// which is why the tests expect two stations and Hidden of 1. The first gives url_resolved, the
// third only url.
const char kTwoStations[] = R"([
  {"name": "Радио Один", "url_resolved": "http://127.0.0.1:9/one", "countrycode": "RU",
   "codec": "MP3", "bitrate": 128, "tags": "pop"},
  {"name": "Local", "url": "file:///tmp/x.mp3"},
  {"name": "Two", "url": "http://127.0.0.1:9/two"}
])";

// Serves body as a plain answer typed application/json, the shape the client reads.
Route Json(const std::string& body) {
    return BodyRoute(body, "application/json");
}

// An answer whose head arrives and then nothing more, the connection held open.
Route Stalling() {
    Route route = Json("[{\"name\": \"never\"}]");
    // Zero body bytes are sent before the stall, so nothing but the head ever arrives and the
    // connection stays open.
    route.stallAfterBytes = 0;
    return route;
}

// Options whose discovery hands back exactly this list, so a test fixes which servers are tried
// and in what order; 2000 ms to connect and 3000 ms in all keep a test that meets a dead entry
// bounded.
TDirectoryOptions ServersInOrder(std::vector<std::string> servers) {
    TDirectoryOptions options;
    options.DiscoverServers = [servers] { return servers; };
    options.ConnectTimeoutMs = 2000;
    options.TotalTimeoutMs = 3000;
    return options;
}

// Runs a search with a cancel token that is never triggered, for tests that let the search run to
// its end.
TDirectoryResult Search(const TDirectoryQuery& query, const TDirectoryOptions& options) {
    TDirectoryCancel cancel;
    return SearchDirectory(query, options, cancel);
}

// The query fields go in as name, country code and tag; the request line checked below shows each
// one percent-encoded as UTF-8 bytes, with the spaces as %20 and the ampersand as %26.
TEST(DirectoryClientTest, RequestCarriesTheQueryTheOrderAndTheUserAgent) {
    StreamServer server;
    server.Add(kSearchPath, Json(kTwoStations));
    TDirectoryOptions options;
    options.BaseUrl = server.Url("/");
    const TDirectoryResult result = Search({"Радио & rock", "RU", "классика"}, options);
    ASSERT_EQ(result.Error, TDirectoryError::None) << result.Detail;
    ASSERT_EQ(result.Stations.size(), 2u);
    EXPECT_EQ(result.Stations[0].Name, "Радио Один");
    EXPECT_EQ(result.Stations[1].Url, "http://127.0.0.1:9/two");
    // Hidden counts the one refused file: entry.
    EXPECT_EQ(result.Hidden, 1);

    const std::string head = server.LastRequestHead(kSearchPath);
    // Only the request line is compared; header lines follow after the first CR LF.
    const std::string line = head.substr(0, head.find("\r\n"));
    // Fixed parameters follow the query ones in this order: hidebroken, order by clickcount,
    // reverse, limit of 100.
    EXPECT_EQ(line, "GET /json/stations/search?name=%D0%A0%D0%B0%D0%B4%D0%B8%D0%BE%20%26%20rock"
                    "&countrycode=RU&tag=%D0%BA%D0%BB%D0%B0%D1%81%D1%81%D0%B8%D0%BA%D0%B0"
                    "&hidebroken=true&order=clickcount&reverse=true&limit=100 HTTP/1.1");
    // The header must stand on its own line, hence the CR LF on both sides; DirectoryUserAgent
    // must give the same text the request carried.
    EXPECT_NE(head.find("\r\nUser-Agent: Orvanta/" ORVANTA_TEST_VERSION "\r\n"), std::string::npos)
        << head;
    EXPECT_EQ(DirectoryUserAgent(), "Orvanta/" ORVANTA_TEST_VERSION);
}

TEST(DirectoryClientTest, EmptyFieldsAreLeftOutOfTheRequest) {
    // SearchUrl puts exactly one slash between base and path whether or not the base ends in one,
    // and leaves out name and countrycode when they are empty; an empty query keeps only the fixed
    // parameters.
    EXPECT_EQ(SearchUrl("https://de1.api.radio-browser.info/", {"", "", "jazz"}),
              "https://de1.api.radio-browser.info/json/stations/search?tag=jazz&hidebroken=true"
              "&order=clickcount&reverse=true&limit=100");
    EXPECT_EQ(SearchUrl("http://127.0.0.1:8", {}),
              "http://127.0.0.1:8/json/stations/search?hidebroken=true&order=clickcount"
              "&reverse=true&limit=100");
}

TEST(DirectoryClientTest, FailedServersAreSkippedUntilOneAnswers) {
    StreamServer failing, good, spare;
    failing.Add(kSearchPath, StatusRoute(503, "busy"));
    good.Add(kSearchPath, Json(kTwoStations));
    spare.Add(kSearchPath, Json("[]"));
    // The closed port fails to connect and the 503 counts as a server in trouble, so both are
    // passed over; the first usable answer ends the walk, so the spare is never asked.
    const TDirectoryResult result = Search(
        {"x", "", ""},
        ServersInOrder({ClosedLoopbackSite(), failing.Url(""), good.Url(""), spare.Url("")}));
    EXPECT_EQ(result.Error, TDirectoryError::None) << result.Detail;
    EXPECT_EQ(result.Stations.size(), 2u);
    // One request each: a failing server is not tried twice.
    EXPECT_EQ(failing.Requests(kSearchPath), 1);
    EXPECT_EQ(good.Requests(kSearchPath), 1);
    EXPECT_EQ(spare.Requests(kSearchPath), 0);
}

TEST(DirectoryClientTest, ErrorsSayWhatWentWrong) {
    StreamServer server;
    // One server plays several bases: each prefix leads to its own kind of bad answer under the
    // search path.
    server.Add("/e500" + std::string(kSearchPath), StatusRoute(500, "Internal Server Error"));
    server.Add("/e404" + std::string(kSearchPath), StatusRoute(404, "no such thing"));
    server.Add("/html" + std::string(kSearchPath), Json("<html>maintenance</html>"));
    server.Add("/cut" + std::string(kSearchPath), Json("[{\"name\": \"Rad"));
    // A body of 5002 bytes against MaxBodyBytes of 4096 below: an over-long answer is a BadAnswer
    // even though it is a valid JSON array.
    server.Add("/big" + std::string(kSearchPath), Json("[" + std::string(5000, ' ') + "]"));
    // status is 0 where no answer came at all, and 200 where an answer arrived but could not be
    // used.
    struct Case {
        std::string base;
        TDirectoryError error;
        int status;
    };
    // A file: base is refused as a Connect error rather than read.
    const Case cases[] = {
        {server.Url("/e500"), TDirectoryError::HttpStatus, 500},
        {server.Url("/e404"), TDirectoryError::HttpStatus, 404},
        {server.Url("/html"), TDirectoryError::BadAnswer, 200},
        {server.Url("/cut"), TDirectoryError::BadAnswer, 200},
        {server.Url("/big"), TDirectoryError::BadAnswer, 200},
        {ClosedLoopbackSite(), TDirectoryError::Connect, 0},
        {"file:///etc", TDirectoryError::Connect, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        TDirectoryOptions options;
        options.BaseUrl = c.base;
        options.MaxBodyBytes = 4096;
        const TDirectoryResult result = Search({"a", "", ""}, options);
        EXPECT_EQ(result.Error, c.error);
        EXPECT_EQ(result.HttpStatus, c.status);
        EXPECT_TRUE(result.Stations.empty());
    }
    // Nothing to ask at all.
    EXPECT_EQ(Search({}, ServersInOrder({})).Error, TDirectoryError::NoServers);
    // A 4xx is the directory's answer, not a server in trouble: no other server is asked.
    StreamServer other;
    other.Add(kSearchPath, Json("[]"));
    EXPECT_EQ(Search({}, ServersInOrder({server.Url("/e404"), other.Url("")})).Error,
              TDirectoryError::HttpStatus);
    // Zero requests here proves the 404 stopped the walk, not just that it outranked the later
    // answer.
    EXPECT_EQ(other.Requests(kSearchPath), 0);
}

TEST(DirectoryClientTest, AServerThatStallsIsGivenUpAtTheTotalLimit) {
    StreamServer server;
    server.Add(kSearchPath, Stalling());
    TDirectoryOptions options;
    options.BaseUrl = server.Url("");
    // 700 ms against a head followed by silence; the check below allows 100 ms of slack under the
    // limit and up to 5 s above it.
    options.TotalTimeoutMs = 700;
    const auto start = Clock::now();
    const TDirectoryResult result = Search({"a", "", ""}, options);
    const auto took = Clock::now() - start;
    EXPECT_EQ(result.Error, TDirectoryError::Timeout);
    EXPECT_GE(took, std::chrono::milliseconds(600));
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(DirectoryClientTest, CancelFromAnotherThreadEndsTheTransferAtOnce) {
    StreamServer server;
    server.Add(kSearchPath, Stalling());
    TDirectoryOptions options;
    options.BaseUrl = server.Url("");
    TDirectoryCancel cancel;
    // The search runs on its own thread so this one is free to cancel it; options and cancel are
    // captured by reference and stay alive until the future is collected below.
    auto search = std::async(std::launch::async, [&] {
        return SearchDirectory({"a", "", ""}, options, cancel);
    });
    // Wait until the request is at the server, so the cancel meets a transfer under way.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (server.Requests(kSearchPath) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Without the request at the server the cancel would meet nothing under way, so the test stops
    // here.
    ASSERT_EQ(server.Requests(kSearchPath), 1);
    const auto start = Clock::now();
    cancel.Cancel();
    // Ready within 3 s is required, and the 500 ms bound below is what shows the blocked transfer
    // was ended by the cancel.
    ASSERT_EQ(search.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(search.get().Error, TDirectoryError::Cancelled);
}

TEST(DirectoryServersTest, EachAddressIsAskedForItsNameAndSpokenToByHttps) {
    std::vector<std::string> asked;
    TNameResolver resolver;
    // Records every host asked about; the six addresses cover both address families, two spellings
    // of one name, two unusable names and an address with no name.
    resolver.Addresses = [&asked](const std::string& host) {
        asked.push_back(host);
        return std::vector<std::string>{"192.0.2.1", "2001:db8::2", "192.0.2.3",
                                        "192.0.2.4", "192.0.2.5",   "192.0.2.6"};
    };
    resolver.NameOf = [](const std::string& address) -> std::optional<std::string> {
        if (address == "192.0.2.1")
            return "DE1.api.radio-browser.info."; // the resolver's spelling, trailing dot
        if (address == "2001:db8::2")
            return "de1.api.radio-browser.info"; // the same server over IPv6
        if (address == "192.0.2.3")
            return "nl1.api.radio-browser.info";
        if (address == "192.0.2.4")
            return "evil.example/path?"; // not a host name
        if (address == "192.0.2.5")
            return "user@evil.example:1";
        return std::nullopt; // no reverse record
    };
    // Expect one forward lookup of the shared name, then one https base per distinct usable name:
    // the two de1 spellings fold into one, case and trailing dot ignored, and the other three
    // addresses drop out.
    const std::vector<std::string> servers = DiscoverDirectoryServers(resolver);
    EXPECT_EQ(asked, std::vector<std::string>{"all.api.radio-browser.info"});
    // Compared as a set because this test does not fix the order of servers; the size check then
    // rules out duplicates that the set would hide.
    EXPECT_EQ(std::set<std::string>(servers.begin(), servers.end()),
              (std::set<std::string>{"https://de1.api.radio-browser.info",
                                     "https://nl1.api.radio-browser.info"}));
    EXPECT_EQ(servers.size(), 2u);

    // No addresses at all gives an empty list, not an error.
    resolver.Addresses = [](const std::string&) { return std::vector<std::string>{}; };
    EXPECT_TRUE(DiscoverDirectoryServers(resolver).empty());
}

// The owner's event queue: calls posted from the worker run when the owner drains it.
class PostedCalls {
public:
    // Appends under the lock and wakes every waiter; may be called from any thread.
    void Post(std::function<void()> call) {
        std::lock_guard lock(FLock);
        FCalls.push_back(std::move(call));
        FArrived.notify_all();
    }
    // Waits up to `ms` for a call without running it; false when none came.
    bool WaitForCall(int ms) {
        std::unique_lock lock(FLock);
        return FArrived.wait_for(lock, std::chrono::milliseconds(ms),
                                 [this] { return !FCalls.empty(); });
    }
    // Waits up to `ms` for a call and runs all there are; false when none came.
    bool RunWithin(int ms) {
        // Calls are taken out under the lock and run after it is released, so a call that posts
        // again does not block on FLock.
        std::deque<std::function<void()>> calls;
        {
            std::unique_lock lock(FLock);
            if (!FArrived.wait_for(lock, std::chrono::milliseconds(ms),
                                   [this] { return !FCalls.empty(); }))
                return false;
            // The swap empties FCalls in one step, so calls posted while these run wait for the
            // next drain.
            calls.swap(FCalls);
        }
        for (auto& call : calls)
            call();
        return true;
    }

private:
    std::mutex FLock;
    std::condition_variable FArrived;
    // Pending calls in posting order; guarded by FLock, with FArrived signalled on each Post.
    std::deque<std::function<void()>> FCalls;
};

TEST(DirectorySearchTest, TheResultComesBackThroughTheOwnersQueue) {
    StreamServer server;
    server.Add(kSearchPath, Json(kTwoStations));
    PostedCalls queue;
    // The search is given only a way to post calls; its result travels through this queue and runs
    // on whichever thread drains it.
    TDirectorySearch search([&queue](std::function<void()> call) { queue.Post(std::move(call)); });
    TDirectoryOptions options;
    options.BaseUrl = server.Url("");
    std::vector<TDirectoryResult> delivered;
    // The test thread drains the queue, so the callback must see this thread's id.
    const std::thread::id owner = std::this_thread::get_id();
    search.Start({"a", "", ""}, options, [&](const TDirectoryResult& r) {
        EXPECT_EQ(std::this_thread::get_id(), owner);
        delivered.push_back(r);
    });
    // Busy holds from Start until the posted result has run on the owner's thread; both ends are
    // checked here.
    EXPECT_TRUE(search.Busy());
    // 5000 ms is only an upper bound: RunWithin returns as soon as the result is posted.
    ASSERT_TRUE(queue.RunWithin(5000));
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].Stations.size(), 2u);
    EXPECT_FALSE(search.Busy());
}

TEST(DirectorySearchTest, AnAbandonedOrReplacedSearchNeverDelivers) {
    StreamServer server;
    server.Add("/slow" + std::string(kSearchPath), Stalling());
    server.Add("/fast" + std::string(kSearchPath), Json("[]"));
    PostedCalls queue;
    TDirectorySearch search([&queue](std::function<void()> call) { queue.Post(std::move(call)); });
    TDirectoryOptions slow;
    slow.BaseUrl = server.Url("/slow");
    TDirectoryOptions fast;
    fast.BaseUrl = server.Url("/fast");
    std::vector<std::string> delivered;

    // A quick answer already posted but not yet run is dropped when the search is abandoned.
    search.Start({}, fast, [&](const TDirectoryResult&) { delivered.push_back("first"); });
    // Once the fast request is seen at the server, a further 200 ms gives the worker time to post
    // its answer, so Abandon meets a result already waiting in the queue.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (server.Requests("/fast" + std::string(kSearchPath)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    search.Abandon();
    EXPECT_FALSE(search.Busy());
    // Draining runs the stale posted call, which must deliver nothing; the return value is ignored
    // since whether a call was there is not the point.
    queue.RunWithin(200);

    // A stalled search replaced by a new one: only the new one's answer arrives.
    search.Start({}, slow, [&](const TDirectoryResult&) { delivered.push_back("slow"); });
    // This Start supersedes the first while its request is still stalled at the server.
    search.Start({}, fast, [&](const TDirectoryResult&) { delivered.push_back("fast"); });
    ASSERT_TRUE(queue.RunWithin(5000));
    // A further 300 ms drain would catch any late call from the slow search; the expected list
    // shows none got through.
    queue.RunWithin(300);
    EXPECT_EQ(delivered, std::vector<std::string>{"fast"});
}

TEST(DirectorySearchTest, DestroyingMidSearchStopsTheWorkerAtOnce) {
    StreamServer server;
    server.Add(kSearchPath, Stalling());
    PostedCalls queue;
    bool delivered = false;
    // Held in a unique_ptr so it can be destroyed mid-search with reset.
    auto search = std::make_unique<TDirectorySearch>(
        [&queue](std::function<void()> call) { queue.Post(std::move(call)); });
    TDirectoryOptions options;
    options.BaseUrl = server.Url("");
    search->Start({}, options, [&](const TDirectoryResult&) { delivered = true; });
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (server.Requests(kSearchPath) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server.Requests(kSearchPath), 1);
    const auto start = Clock::now();
    // Destruction must return within 500 ms although the worker is blocked on a stalled server,
    // and nothing may be posted afterwards.
    search.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_FALSE(queue.RunWithin(100));
    EXPECT_FALSE(delivered);

    // A result already posted when its owner goes away finds nobody when it runs.
    server.Add("/fast" + std::string(kSearchPath), Json("[]"));
    search = std::make_unique<TDirectorySearch>(
        [&queue](std::function<void()> call) { queue.Post(std::move(call)); });
    options.BaseUrl = server.Url("/fast");
    search->Start({}, options, [&](const TDirectoryResult&) { delivered = true; });
    // WaitForCall leaves the posted result in the queue, so the owner can be destroyed while the
    // call is still pending.
    ASSERT_TRUE(queue.WaitForCall(5000));
    search.reset();
    // RunWithin(0) is true because the call is there; running it after its owner is gone must not
    // reach the callback.
    EXPECT_TRUE(queue.RunWithin(0));
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace orvanta::directory
