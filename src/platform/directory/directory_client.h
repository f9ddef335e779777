// A station search in the community directory over HTTP(S): one blocking call meant for a worker
// thread, bounded in time (5 s to connect, 10 s in all for each server asked) and stoppable at
// once from another thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/directory/directory_station.h"

namespace orvanta::directory {

// "Orvanta/<version>", which the directory's operators ask every client to send.
std::string DirectoryUserAgent();

struct TDirectoryOptions {
    // One server to ask (setup.ini "catalog"/"a"); empty: the servers found by DiscoverServers.
    std::string BaseUrl;
    // Base URLs of the directory's servers, in the order to try them.
    std::function<std::vector<std::string>()> DiscoverServers;
    std::string UserAgent = DirectoryUserAgent();
    int ConnectTimeoutMs = 5000;
    int TotalTimeoutMs = 10000;
    // Servers asked before giving up, when one after another fails.
    int MaxServers = 3;
    std::int64_t MaxBodyBytes = 8 * 1024 * 1024;
};

// The options the program runs with: `baseUrl` if given, else the servers the system's
// resolver finds behind the directory's name.
TDirectoryOptions DefaultDirectoryOptions(const std::string& baseUrl);

enum class TDirectoryError {
    None,
    NoServers,  // no server could be found (no network, no name resolution)
    Connect,    // no connection, or it broke
    Timeout,    // a limit ran out
    HttpStatus, // the server answered with an error status
    BadAnswer,  // the body is not the directory's JSON, or too large
    Cancelled,
};

struct TDirectoryResult {
    TDirectoryError Error = TDirectoryError::None;
    int HttpStatus = 0;
    std::string Detail; // the transfer's own words, for the curious
    std::vector<TDirectoryStation> Stations;
    int Hidden = 0; // entries left out: broken, or a URL the engine refuses
};

// Lets another thread stop a search: its transfer ends at once, and the search returns
// Cancelled.
class TDirectoryCancel {
public:
    void Cancel();
    bool Cancelled() const { return FCancelled.load(); }

private:
    friend class TTransferWatch;
    std::mutex FLock;
    void* FMulti = nullptr; // the transfer being waited on, to wake it
    std::atomic<bool> FCancelled{false};
};

// The request for `query` on a server: <base>/json/stations/search?... with the query's
// non-empty fields and the directory's ordering, working stations only, at most 100.
std::string SearchUrl(const std::string& baseUrl, const TDirectoryQuery& query);

// Asks the servers in turn until one answers: a failed connection, a time-out or a 5xx status
// moves on to the next, any other answer is the result.
TDirectoryResult SearchDirectory(const TDirectoryQuery& query, const TDirectoryOptions& options,
                                 TDirectoryCancel& cancel);

} // namespace orvanta::directory
