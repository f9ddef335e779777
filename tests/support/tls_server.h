// An HTTPS server on 127.0.0.1 for tests: `openssl s_server -WWW` with a throw-away certificate
// for 127.0.0.1 (its PEM is CertFile(), for clients that verify), serving either a folder the
// test names or a private folder the test fills with Add().
//
// The server and its private directory must go even when the test aborts or is killed outright,
// so they belong to a keeper: a shell in a session of its own (out of reach of whoever kills the
// test's process tree) that holds the read end of a pipe whose write end only the test process
// has. When the test ends, however it ends, the pipe closes; the keeper then kills the server
// (which is also tied to the keeper's life by a parent-death signal) and removes the directory.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

namespace orvanta::test {

class TlsServer {
public:
    // Serves the files of a private folder, filled with Add().
    TlsServer() : TlsServer(std::string()) {}

    // Serves the files of `servedDir` as they are.
    explicit TlsServer(const std::string& servedDir) {
        int control[2];
        int report[2];
        if (::pipe2(control, O_CLOEXEC) != 0)
            return;
        if (::pipe2(report, O_CLOEXEC) != 0) {
            ::close(control[0]);
            ::close(control[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // A background job's standard input is /dev/null, so the pipe comes in as descriptor 3.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, control[0], 3);
        posix_spawn_file_actions_adddup2(&actions, report[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        // The first shell only starts the keeper in the background and returns, so the keeper
        // is nobody's child in the test's process tree.
        const std::string launch = std::string("(") + kKeeper + ") &";
        const char* argv[] = {"sh", "-c", launch.c_str(), "keeper", servedDir.c_str(), nullptr};
        pid_t launcher = -1;
        const bool spawned = posix_spawn(&launcher, "/bin/sh", &actions, &attr,
                                         const_cast<char**>(argv), environ) == 0;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        ::close(control[0]);
        ::close(report[1]);
        FControl = control[1];
        FReport = report[0];
        if (!spawned)
            return;
        ::waitpid(launcher, nullptr, 0);
        // "<port> <server pid> <directory>" once the server accepts connections.
        const std::string line = ReadLine(std::chrono::seconds(10));
        std::istringstream in(line);
        in >> FPort >> FServerPid >> FDir;
        FServed = servedDir.empty() ? FDir + "/www" : servedDir;
    }

    ~TlsServer() {
        if (FControl >= 0)
            ::close(FControl);
        // The keeper's end of the report pipe closes when it has cleaned up and exited.
        if (FReport >= 0) {
            ReadLine(std::chrono::seconds(10));
            ::close(FReport);
        }
    }

    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    bool Running() const { return FPort > 0; }
    std::string Url(const std::string& file) const {
        return "https://127.0.0.1:" + std::to_string(FPort) + "/" + file;
    }
    // Puts a file in the served folder.
    void Add(const std::string& name, const std::string& bytes) const {
        std::ofstream(FServed + "/" + name, std::ios::binary) << bytes;
    }
    std::string CertFile() const { return FDir + "/cert.pem"; }
    pid_t ServerPid() const { return FServerPid; }
    // The keeper's private directory: the certificate, the key and the served folder of Add().
    const std::string& Dir() const { return FDir; }

private:
    // $1: the directory to serve, or "" for a private one. Descriptor 3: the test's pipe.
    // Stdout: the report line.
    static constexpr const char* kKeeper = R"sh(
dir=$(mktemp -d "${TMPDIR:-/tmp}/orvanta_tls.XXXXXX") || exit 1
server=
trap '[ -n "$server" ] && kill -9 "$server" 2>/dev/null; rm -rf "$dir"' EXIT
trap 'exit 1' HUP INT TERM PIPE
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/key.pem" -out "$dir/cert.pem" \
  -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1 || exit 1
served=$1
if [ -z "$served" ]; then
  served=$dir/www
  mkdir "$served" || exit 1
fi
cd "$served" || exit 1
setpriv --pdeathsig KILL openssl s_server -accept 127.0.0.1:0 -cert "$dir/cert.pem" \
  -key "$dir/key.pem" -WWW </dev/null >"$dir/log" 2>&1 3<&- &
server=$!
tries=0
until port=$(sed -n 's/^ACCEPT .*:\([0-9][0-9]*\)$/\1/p' "$dir/log") && [ -n "$port" ]; do
  tries=$((tries + 1))
  [ "$tries" -gt 250 ] && exit 1
  sleep 0.02
done
echo "$port $server $dir"
read -r _ <&3 || true
)sh";

    std::string ReadLine(std::chrono::seconds limit) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{FReport, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char c;
            if (::read(FReport, &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        return line;
    }

    int FControl = -1;
    int FReport = -1;
    int FPort = 0;
    pid_t FServerPid = -1;
    std::string FDir;
    std::string FServed;
};

} // namespace orvanta::test
