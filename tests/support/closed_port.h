// A loopback address where nothing listens: the port was free a moment ago and is closed again,
// so connections to it are refused at once.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace orvanta::test {

inline int ClosedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// "http://127.0.0.1:<closed port>", without a trailing slash.
inline std::string ClosedLoopbackSite() {
    return "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
}

} // namespace orvanta::test
