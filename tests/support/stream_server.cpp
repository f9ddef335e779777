/*
 * A loopback HTTP server whose accept thread polls for connections and starts one worker thread
 * per client. Each worker reads the request head, records it and its count per path, and copies
 * the matching route, or a 404, under FLock. It then answers according to the route's kind.
 * Routes, counts, heads, cached file bytes and open client descriptors are all shared under FLock.
 * Every wait polls or sleeps in short slices and checks FStop, so the destructor can stop the
 * acceptor first and then cut and join the workers.
 */
#include "stream_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace orvanta::test {

namespace {

using Clock = std::chrono::steady_clock;
// Sleep slice used when a paced sender is ahead of its byte budget.
constexpr auto kTick = std::chrono::milliseconds(10);

// The cast to unsigned char keeps bytes above 127 valid input for std::tolower; header matching
// relies on this to ignore case.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The leading byte counts 16-byte blocks and the text is NUL-padded to fill them. For the title
// "Hi", the text "StreamTitle='Hi';" is 17 bytes, which gives 2 blocks and 33 bytes in all. An
// empty title gives the single byte 0.
std::string IcyBlock(const std::string& title) {
    const std::string text = title.empty() ? "" : "StreamTitle='" + title + "';";
    const std::size_t blocks = (text.size() + 15) / 16;
    std::string out(1, static_cast<char>(blocks));
    out += text;
    out.resize(1 + blocks * 16, '\0');
    return out;
}

} // namespace

// The other Body fields keep their defaults: size announced, sent at once, no stall.
Route BodyRoute(std::string body, std::string contentType) {
    Route route;
    route.kind = Route::Kind::Body;
    route.contentType = std::move(contentType);
    route.body = std::move(body);
    return route;
}

Route StatusRoute(int status, std::string body, std::string location) {
    Route route;
    route.kind = Route::Kind::Status;
    route.status = status;
    route.body = std::move(body);
    route.location = std::move(location);
    return route;
}

StreamServer::StreamServer() {
    // Port 0 lets the kernel choose a free port, and getsockname reads the chosen one back.
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (FListen < 0 || ::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(FListen, 64) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("test stream server: cannot listen on 127.0.0.1");
    FPort = ntohs(addr.sin_port);
    // The acceptor starts last, so FPort and FListen are set before any connection is handled.
    FAcceptor = std::thread([this] { AcceptLoop(); });
}

StreamServer::~StreamServer() {
    // The acceptor is joined first, so FWorkers stops changing before the workers are walked.
    FStop = true;
    FAcceptor.join();
    {
        std::lock_guard lock(FLock);
        // shutdown rather than close, because each worker closes its own descriptor; this makes
        // their pending recv or send fail so they finish.
        for (int fd : FClients)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (Worker& worker : FWorkers)
        worker.thread.join();
    ::close(FListen);
}

void StreamServer::Add(const std::string& path, Route route) {
    std::lock_guard lock(FLock);
    // Each file is read once and then shared read-only by all connections. Adding the same file
    // again reuses the cached bytes, even if the file has since changed on disk. A missing file
    // throws before the route is stored.
    if (route.kind == Route::Kind::Stream && !FFiles.contains(route.file)) {
        std::ifstream in(route.file, std::ios::binary);
        if (!in)
            throw std::runtime_error("test stream server: missing file " + route.file);
        FFiles[route.file] = std::make_shared<const std::string>(std::istreambuf_iterator<char>(in),
                                                                 std::istreambuf_iterator<char>());
    }
    FRoutes[path] = std::move(route);
}

void StreamServer::SetStreamTitle(const std::string& path, const std::string& title) {
    std::lock_guard lock(FLock);
    // at() throws std::out_of_range for a path that was never added. ServeStream rereads this
    // title at every metadata block.
    FRoutes.at(path).streamTitle = title;
}

std::string StreamServer::Url(std::string_view path) const {
    // The path is appended as given, so it must carry its own leading slash.
    return "http://127.0.0.1:" + std::to_string(FPort) + std::string(path);
}

int StreamServer::Requests(const std::string& path) const {
    std::lock_guard lock(FLock);
    const auto it = FRequests.find(path);
    return it == FRequests.end() ? 0 : it->second;
}

void StreamServer::DropConnections() {
    std::lock_guard lock(FLock);
    // The workers notice the failed socket, clean up and exit. Because they close under the same
    // lock, each descriptor here is still open.
    for (int fd : FClients)
        ::shutdown(fd, SHUT_RDWR);
}

void StreamServer::ReapFinished() {
    // Joins only threads that flagged done, so the accept loop never blocks on a connection still
    // being served. Only the accept thread calls this.
    std::erase_if(FWorkers, [](Worker& worker) {
        if (!worker.done->load())
            return false;
        worker.thread.join();
        return true;
    });
}

void StreamServer::AcceptLoop() {
    while (!Stopping()) {
        ReapFinished();
        pollfd p{FListen, POLLIN, 0};
        // The 20 ms timeout lets the loop notice FStop and reap workers while nobody connects.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(FLock);
            // Registered before the worker starts, so DropConnections and the destructor can
            // already reach it.
            FClients.push_back(fd);
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        // Counted before the thread runs, so OpenConnections includes the connection as soon as it
        // is accepted.
        ++FOpen;
        std::thread thread([this, fd, done] {
            Serve(fd);
            {
                // Removing and closing under one lock means a concurrent shutdown never targets a
                // descriptor number that is closed or already reused.
                std::lock_guard inner(FLock);
                std::erase(FClients, fd);
                ::close(fd);
            }
            // done is set last, so ReapFinished joins a thread only after it has stopped touching
            // shared state.
            --FOpen;
            *done = true;
        });
        FWorkers.push_back(Worker{std::move(thread), std::move(done)});
    }
}

bool StreamServer::SendAll(int fd, std::string_view data) {
    // The timed poll keeps checking FStop when the client stops reading. MSG_NOSIGNAL turns a
    // vanished peer into an error instead of SIGPIPE, and partial sends carry on with the rest.
    // Returns false on stop or error.
    while (!data.empty()) {
        if (Stopping())
            return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void StreamServer::Serve(int fd) {
    std::string request;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    // Reads until the blank line that ends the head, for at most 2 s. A head still incomplete then
    // is parsed as it stands, while a peer that closes or errors first is not counted at all.
    while (request.find("\r\n\r\n") == std::string::npos && Clock::now() < deadline &&
           !Stopping()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        char buf[2048];
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return;
        request.append(buf, static_cast<std::size_t>(n));
    }
    std::istringstream lines(request);
    std::string method, target;
    lines >> method >> target;
    // The query is ignored for routing and counting: "/live?x=1" becomes "/live".
    const std::string path = target.substr(0, target.find('?'));
    // The whole request is lowercased, so "Icy-MetaData: 1" matches too.
    const bool wantsMeta = Lower(request).find("icy-metadata: 1") != std::string::npos;

    Route route;
    int connection = 0;
    {
        std::lock_guard lock(FLock);
        // Zero-based index of this request for the path, which dropConnections compares against;
        // 404 paths are counted as well.
        connection = FRequests[path]++;
        FHeads[path] = request.substr(0, request.find("\r\n\r\n"));
        const auto it = FRoutes.find(path);
        if (it == FRoutes.end()) {
            route.kind = Route::Kind::Status;
            route.status = 404;
            route.body = "not found";
        } else {
            // A copy, so the reply is built outside the lock; only streamTitle is read live
            // afterwards.
            route = it->second;
        }
    }

    switch (route.kind) {
    case Route::Kind::Status: {
        // The reason phrase is "Status" whatever the code.
        std::string head = "HTTP/1.0 " + std::to_string(route.status) + " Status\r\n";
        if (!route.location.empty())
            head += "Location: " + route.location + "\r\n";
        head += route.extraHeaders;
        head += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(route.body.size()) +
                "\r\nConnection: close\r\n\r\n";
        SendAll(fd, head + route.body);
        break;
    }
    case Route::Kind::Text:
        SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: " + route.contentType +
                        "\r\nContent-Length: " + std::to_string(route.body.size()) +
                        "\r\nConnection: close\r\n\r\n" + route.body);
        break;
    case Route::Kind::Stall:
        if (SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n"))
            HoldOpen(fd);
        break;
    case Route::Kind::Garbage:
        ServeGarbage(fd, route);
        break;
    case Route::Kind::Stream:
        ServeStream(fd, route, wantsMeta, connection, path);
        break;
    case Route::Kind::Body:
        ServeBody(fd, route);
        break;
    }
}

void StreamServer::ServeGarbage(int fd, const Route& route) {
    if (!SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n"))
        return;
    // The fixed seed makes every connection send the same byte sequence.
    std::mt19937 random(1234);
    std::string chunk(1024, '\0');
    const auto start = Clock::now();
    std::size_t sent = 0;
    while (!Stopping()) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        // Budget is burst plus elapsed time times rate; with burst and rate both 16000, 0.5 s in
        // allows 24000 bytes. Checks happen per 1024-byte chunk, so a send can run past the budget
        // by less than one chunk.
        const auto allowed =
            static_cast<std::size_t>(route.burstBytes + elapsed * route.bytesPerSecond);
        if (sent >= allowed) {
            std::this_thread::sleep_for(kTick);
            continue;
        }
        for (char& c : chunk)
            c = static_cast<char>(random());
        if (!SendAll(fd, chunk))
            return;
        sent += chunk.size();
    }
}

void StreamServer::ServeStream(int fd, const Route& route, bool wantsMeta, int connection,
                               const std::string& path) {
    std::shared_ptr<const std::string> file;
    {
        std::lock_guard lock(FLock);
        // The shared pointer is copied under the lock and the bytes are then read without it.
        file = FFiles.at(route.file);
    }
    const bool meta = wantsMeta && route.icyMetaInt > 0;
    std::string head = route.icyStatusLine ? "ICY 200 OK\r\n" : "HTTP/1.0 200 OK\r\n";
    if (!route.contentType.empty())
        head += "Content-Type: " + route.contentType + "\r\n";
    if (!route.icyName.empty())
        head += "icy-name: " + route.icyName + "\r\n";
    if (meta)
        head += "icy-metaint: " + std::to_string(route.icyMetaInt) + "\r\n";
    // Only a single pass announces its size; a looping stream ends only when the connection does.
    if (!route.loop)
        head += "Content-Length: " + std::to_string(file->size()) + "\r\n";
    head += "\r\n";
    if (!SendAll(fd, head))
        return;

    // With dropConnections 2, connections 0 and 1 are cut after dropAfterBytes, and later ones are
    // not; -1 cuts every connection.
    const bool drops = route.dropAfterBytes > 0 &&
                       (route.dropConnections < 0 || connection < route.dropConnections);
    const auto start = Clock::now();
    std::size_t sent = 0;      // body audio bytes
    std::size_t sinceMeta = 0; // audio bytes since the last metadata block
    // startAt wraps around the file size, so any offset lands inside the file.
    std::size_t pos = file->empty() ? 0 : route.startAt % file->size();
    while (!Stopping()) {
        if (drops && sent >= route.dropAfterBytes)
            return;
        if (pos >= file->size()) {
            if (!route.loop)
                return;
            pos = 0;
        }
        // Unpaced, allowed stays npos, so allowed - sent is huge and never limits n.
        std::size_t allowed = std::string::npos;
        if (route.bytesPerSecond > 0) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            allowed = static_cast<std::size_t>(route.burstBytes + elapsed * route.bytesPerSecond);
            if (sent >= allowed) {
                std::this_thread::sleep_for(kTick);
                continue;
            }
        }
        // n is the smallest of 4096, the rest of the file and the remaining budget, then the bytes
        // left before a drop or a metadata block. With icyMetaInt 8192 and sinceMeta 6000, n is at
        // most 2192, so the block falls exactly on the period.
        std::size_t n = std::min<std::size_t>({4096, file->size() - pos, allowed - sent});
        if (drops)
            n = std::min(n, route.dropAfterBytes - sent);
        if (meta)
            n = std::min(n, static_cast<std::size_t>(route.icyMetaInt) - sinceMeta);
        if (!SendAll(fd, std::string_view(*file).substr(pos, n)))
            return;
        pos += n;
        sent += n;
        sinceMeta += n;
        // Metadata bytes are not added to sent, so pacing and dropAfterBytes count audio only.
        if (meta && sinceMeta == static_cast<std::size_t>(route.icyMetaInt)) {
            std::string title;
            {
                std::lock_guard lock(FLock);
                title = FRoutes.at(path).streamTitle;
            }
            if (!SendAll(fd, IcyBlock(title)))
                return;
            sinceMeta = 0;
        }
    }
}

int StreamServer::TotalRequests() const {
    std::lock_guard lock(FLock);
    // Includes requests for paths that had no route.
    int total = 0;
    for (const auto& [path, count] : FRequests)
        total += count;
    return total;
}

std::string StreamServer::LastRequestHead(const std::string& path) const {
    std::lock_guard lock(FLock);
    const auto it = FHeads.find(path);
    return it == FHeads.end() ? std::string() : it->second;
}

// Discards whatever the client sends and returns when it closes, on error, or on stop.
void StreamServer::HoldOpen(int fd) {
    while (!Stopping()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) {
            char buf[256];
            if (::recv(fd, buf, sizeof(buf), 0) <= 0)
                return;
        }
    }
}

// Long pauses (a byte every few seconds) must not hold up the server's end.
bool StreamServer::Pause(std::chrono::milliseconds length) const {
    // Sleeps in kTick slices, trimming the last one to the time left, so a stop cuts the wait
    // short.
    const auto end = Clock::now() + length;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        if (Stopping())
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kTick, end - now));
    }
    return !Stopping();
}

void StreamServer::ServeBody(int fd, const Route& route) {
    // Without Content-Length, the client can tell the body has ended only when the connection
    // closes.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + route.contentType + "\r\n";
    if (route.contentLength)
        head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
    head += route.extraHeaders + "Connection: close\r\n\r\n";
    if (!SendAll(fd, head))
        return;
    const std::string_view body(route.body);
    // With a 1000-byte body, chunkBytes 300 and stallAfterBytes 700, it sends 300, 300 and 100
    // bytes with a pause before each piece after the first, then holds the connection open.
    const std::size_t end = std::min(body.size(), route.stallAfterBytes);
    const std::size_t step = route.chunkBytes > 0 ? route.chunkBytes : body.size();
    for (std::size_t pos = 0; pos < end && !Stopping(); pos += step) {
        // There is no pause before the first piece.
        if (pos > 0 && !Pause(std::chrono::milliseconds(route.chunkIntervalMs)))
            return;
        if (!SendAll(fd, body.substr(pos, std::min(step, end - pos))))
            return;
    }
    // Only a stalled body keeps the connection open; otherwise the worker closes it on return.
    if (end < body.size())
        HoldOpen(fd);
}

} // namespace orvanta::test
