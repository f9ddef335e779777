// A radio station on 127.0.0.1 for the engine's tests and benchmark: serves fixtures at real-time
// pace with ICY headers and metadata, and misbehaves on request (drops, stalls, garbage, errors,
// redirects, playlists). It also serves plain downloads (sized or not, trickled, stalling). Listens
// on an ephemeral port; everything stops with the object.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace orvanta::test {

struct Route {
    enum class Kind {
        Stream,  // the file's bytes, paced, as a live station (or a finite file)
        Status,  // a bare status with optional Location and body
        Garbage, // 200 audio/mpeg, then pseudo-random bytes
        Stall,   // 200 audio/mpeg, then nothing at all
        Text,    // 200 with `body` (playlists)
        Body,    // 200 with `body` as a download serves it: sized or not, trickled, stalled
    };
    Kind kind = Kind::Stream;

    std::string file; // Stream: path of the media file
    std::string contentType = "audio/mpeg";
    int bytesPerSecond = 16000; // 0: as fast as the socket takes it
    int burstBytes = 16000;     // sent at once on connect, as Icecast does
    bool loop = true;           // false: the file once, with Content-Length
    bool icyStatusLine = false; // "ICY 200 OK" instead of "HTTP/1.0 200 OK"
    std::string icyName;
    int icyMetaInt = 0; // in-band metadata period when the client asks for it
    std::string streamTitle;
    std::size_t dropAfterBytes = 0; // close after this many body bytes...
    int dropConnections = 0;        // ...on this many first connections (-1: all)

    int status = 200;     // Status
    std::string location; // Status: Location header
    std::string body;     // Status, Text, Body

    bool contentLength = true;  // Body: announce the size, else the connection's end ends it
    std::size_t chunkBytes = 0; // Body: send in pieces of this size (0: at once)...
    int chunkIntervalMs = 0;    // ...this many milliseconds apart
    std::size_t stallAfterBytes = std::string::npos; // Body: then nothing more, connection open
    std::string extraHeaders; // Body, Status: more header lines, each ended by CR LF

    std::size_t startAt = 0; // Stream: each connection's body begins this far into the file, as
                             // a live burst begins anywhere in a frame
};

// A download's answer: 200 and `body` with its size announced; the other Body fields pace it.
Route BodyRoute(std::string body, std::string contentType = "text/plain");
// A bare status with `body`, and a Location header when `location` is given.
Route StatusRoute(int status, std::string body = {}, std::string location = {});

class StreamServer {
public:
    StreamServer();
    ~StreamServer();
    StreamServer(const StreamServer&) = delete;
    StreamServer& operator=(const StreamServer&) = delete;

    void Add(const std::string& path, Route route);
    // Changes the title a Stream route sends in its next metadata blocks, also to listeners
    // already connected.
    void SetStreamTitle(const std::string& path, const std::string& title);
    std::string Url(std::string_view path) const;
    int Port() const { return FPort; }
    // Requests seen for a path (query ignored).
    int Requests(const std::string& path) const;
    // Connections currently being served.
    int OpenConnections() const { return FOpen.load(); }
    // Requests seen for all paths together.
    int TotalRequests() const;
    // The head (request line and header lines) of the last request for a path; empty if none.
    std::string LastRequestHead(const std::string& path) const;
    // Cuts every connection being served, as a station going off the air does.
    void DropConnections();

private:
    void AcceptLoop();
    void Serve(int fd);
    void ServeStream(int fd, const Route& route, bool wantsMeta, int connection,
                     const std::string& path);
    void ServeGarbage(int fd, const Route& route);
    bool SendAll(int fd, std::string_view data);
    bool Stopping() const { return FStop.load(); }
    // Waits, unless the server stops first; false when it does.
    bool Pause(std::chrono::milliseconds length) const;

    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FOpen{0};
    mutable std::mutex FLock;
    std::map<std::string, Route> FRoutes;
    std::map<std::string, int> FRequests;
    std::map<std::string, std::shared_ptr<const std::string>> FFiles;
    std::vector<int> FClients;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void ReapFinished();
    std::vector<Worker> FWorkers; // accept thread only, until the destructor
    std::thread FAcceptor;

    void ServeBody(int fd, const Route& route);
    void HoldOpen(int fd);
    std::map<std::string, std::string> FHeads;
};

} // namespace orvanta::test
