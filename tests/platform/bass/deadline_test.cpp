// The switch-on holds the caller's thread, so it has one deadline from the call, whatever the
// station does: host lookups that never answer and bodies that trickle in are cut by it,
// playlists included.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <poll.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

#include "engine_fixture.h"

namespace orvanta::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A name server on a loopback UDP port that takes every query and answers none.
class DeadResolver {
public:
    DeadResolver() {
        FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("dead resolver: cannot bind 127.0.0.1");
        FPort = ntohs(addr.sin_port);
        FThread = std::thread([this] {
            while (!FStop) {
                pollfd p{FSocket, POLLIN, 0};
                char query[512];
                if (::poll(&p, 1, 20) > 0 && ::recv(FSocket, query, sizeof query, 0) > 0)
                    ++FQueries;
            }
        });
    }
    ~DeadResolver() {
        FStop = true;
        FThread.join();
        ::close(FSocket);
    }

    int Queries() const { return FQueries.load(); }

    // The system's resolver library, asking this server only. It may outlive the test on the
    // engine's lookup thread, so it holds nothing of the test's.
    std::function<bool(const std::string&)> Lookup() const {
        const std::uint16_t port = FPort;
        return [port](const std::string& host) {
            struct __res_state state {};
            if (res_ninit(&state) != 0)
                return false;
            state.nscount = 1;
            state.nsaddr_list[0].sin_family = AF_INET;
            state.nsaddr_list[0].sin_port = htons(port);
            state.nsaddr_list[0].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            unsigned char answer[512];
            const int n = res_nquery(&state, host.c_str(), ns_c_in, ns_t_a, answer, sizeof answer);
            res_nclose(&state);
            return n > 0;
        };
    }

private:
    int FSocket = -1;
    std::uint16_t FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FQueries{0};
    std::thread FThread;
};

class DeadlineTest : public EngineFixture {
protected:
    // The promise: never longer than the create limit, with a little room for the thread to
    // notice it.
    static milliseconds Limit() { return bass::CurrentTuning().createLimit + milliseconds(500); }

    void ExpectFailsInTime(const std::string& url) {
        const auto start = Clock::now();
        EXPECT_EQ(BASS_StreamCreateURL(url.c_str(), 0, 0, nullptr, nullptr), 0u) << url;
        const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
        EXPECT_LT(took, Limit()) << url;
    }
};

TEST_F(DeadlineTest, HostsWhoseResolverNeverAnswersAreGivenUpInTime) {
    DeadResolver resolver;
    bass::Tuning tuning;
    tuning.hostLookup = resolver.Lookup();
    bass::SetTuning(tuning);
    Route list;
    list.kind = Route::Kind::Text;
    list.contentType = "audio/x-scpls";
    list.body =
        "[playlist]\nFile1=http://stream.invalid/live.mp3\nFile2=" + server.Url("/live.mp3") + "\n";
    server.Add("/far.pls", list);

    for (const std::string& url :
         {std::string("http://radio.invalid/listen.pls"),
          std::string("http://radio.invalid:8000/live.mp3"), server.Url("/far.pls")}) {
        // Each path asks the resolver, and none waits for it past the limit.
        const int before = resolver.Queries();
        ExpectFailsInTime(url);
        EXPECT_GT(resolver.Queries(), before) << url;
    }
    EXPECT_EQ(server.Requests("/far.pls"), 1);
}

TEST_F(DeadlineTest, BodiesThatTrickleAreGivenUpInTime) {
    // A byte every four seconds never trips the no-data time.
    Route slowList = BodyRoute("[playlist]\nFile1=/live.mp3\n", "audio/x-scpls");
    slowList.contentLength = false;
    slowList.chunkBytes = 1;
    slowList.chunkIntervalMs = 4000;
    server.Add("/slow.pls", slowList);
    Route slowStream = slowList;
    slowStream.contentType = "audio/mpeg";
    slowStream.body = std::string(64, '\xFF');
    server.Add("/slow.mp3", slowStream);

    ExpectFailsInTime(server.Url("/slow.pls"));
    ExpectFailsInTime(server.Url("/slow.mp3"));
    EXPECT_EQ(server.Requests("/live.mp3"), 0);
}

} // namespace
} // namespace orvanta::test
