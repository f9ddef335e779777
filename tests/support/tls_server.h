// An HTTPS server on 127.0.0.1 for tests: `openssl s_server -WWW` serving the files of a private
// folder with a throw-away certificate for 127.0.0.1 (its PEM is CertFile(), for clients that
// verify). Stops, and removes its folder, with the object.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace orvanta::test {

class TlsServer {
public:
    TlsServer() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvanta-tls-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        FDir = pattern;
        const std::string make =
            "cd '" + FDir.string() +
            "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem"
            " -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return;
        FPort = FreePort();
        const std::string accept = "127.0.0.1:" + std::to_string(FPort);
        const std::string cert = CertFile();
        const std::string key = (FDir / "key.pem").string();
        const char* argv[] = {"openssl", "s_server",   "-accept", accept.c_str(),
                              "-cert",   cert.c_str(), "-key",    key.c_str(),
                              "-WWW",    "-quiet",     nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, FDir.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&FPid, "openssl", &actions, nullptr, const_cast<char**>(argv), environ) !=
            0)
            FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Wait (bounded) until it accepts connections.
        for (int i = 0; i < 100 && FPid > 0 && !Accepting(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~TlsServer() {
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        std::error_code ignored;
        if (!FDir.empty())
            std::filesystem::remove_all(FDir, ignored);
    }
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool Running() const { return FPid > 0 && Accepting(); }
    // Puts a file in the served folder.
    void Add(const std::string& name, const std::string& bytes) const {
        std::ofstream(FDir / name, std::ios::binary) << bytes;
    }
    std::string Url(const std::string& name) const {
        return "https://127.0.0.1:" + std::to_string(FPort) + "/" + name;
    }
    std::string CertFile() const { return (FDir / "cert.pem").string(); }

private:
    // A port that was free a moment ago on 127.0.0.1.
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return ntohs(addr.sin_port);
    }
    bool Accepting() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(FPort));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    std::filesystem::path FDir;
    int FPort = 0;
    pid_t FPid = -1;
};

} // namespace orvanta::test
