/*
 * Looks up a host name on a detached thread and waits for the answer only up to a limit, checking
 * a stop condition as it waits, so a resolver that never answers cannot hold the caller. The
 * waiting side and the thread share one heap state through a shared_ptr, which stays alive until
 * both have let go. Numeric IPv4 and IPv6 literals skip the lookup.
 */
#include "platform/bass/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

namespace orvanta::bass {

namespace {

// The longest the wait goes without checking `stop`: a freed stream is noticed within about 20 ms.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

bool SystemLookup(const std::string& host) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    // Only success matters here, so the addresses found are freed unused.
    const int error = ::getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (result)
        ::freeaddrinfo(result);
    return error == 0;
}

bool IsNumeric(const std::string& host) {
    // Large enough for an IPv6 address, and so for IPv4 too.
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

std::string UrlHost(const std::string& url) {
    char host[1024] = {};
    av_url_split(nullptr, 0, nullptr, 0, host, sizeof host, nullptr, nullptr, 0, url.c_str());
    std::string result(host);
    // Bracketed IPv6 literals come back with their brackets.
    if (result.size() > 2 && result.front() == '[' && result.back() == ']')
        result = result.substr(1, result.size() - 2);
    return result;
}

bool HostResolvesWithin(const std::string& host, std::chrono::milliseconds limit,
                        std::function<bool(const std::string&)> lookup,
                        std::function<bool()> stop) {
    if (host.empty())
        return false;
    if (IsNumeric(host))
        return true;
    if (!lookup)
        lookup = SystemLookup;

    // Shared with the lookup thread, which may outlive this call.
    struct State {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        bool resolved = false;
    };
    auto state = std::make_shared<State>();
    // The host and the lookup are copied into the thread, since the caller's may be gone before it
    // ends.
    std::thread([state, host, lookup = std::move(lookup)] {
        const bool ok = lookup(host);
        std::lock_guard guard(state->lock);
        state->finished = true;
        state->resolved = ok;
        state->done.notify_all();
    }).detach();

    // Checked in short steps so freeing the stream need not wait for the resolver.
    const auto end = std::chrono::steady_clock::now() + limit;
    std::unique_lock guard(state->lock);
    // Woken early or spuriously, the loop re-checks all three conditions; each wait is capped at
    // what is left of the limit.
    while (!state->finished && std::chrono::steady_clock::now() < end && !(stop && stop()))
        state->done.wait_for(guard, std::min<std::chrono::steady_clock::duration>(
                                        kStopPoll, end - std::chrono::steady_clock::now()));
    // A lookup that succeeds after the limit or the stop still counts as false here.
    return state->finished && state->resolved;
}

} // namespace orvanta::bass
