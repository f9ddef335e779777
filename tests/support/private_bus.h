// A session bus of the test program's own: a dbus-daemon on a private socket, with no service
// activation, named in DBUS_SESSION_BUS_ADDRESS before Qt first connects. Registered as a
// GoogleTest environment, it lives for the whole program; the daemon ends with it, also when the
// program dies. A system bus of its own works the same way, through DBUS_SYSTEM_BUS_ADDRESS.
// Plus the client's side: calls answered while the caller pumps its events.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace orvanta::test {

class PrivateBus : public ::testing::Environment {
public:
    // `type` as the daemon's configuration names it ("session", "system"); `variable` is where
    // clients find the address.
    PrivateBus(std::string type, std::string variable)
        : FType(std::move(type)), FVariable(std::move(variable)) {}

    void SetUp() override {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "orvanta_bus_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FDir = pattern;
        const std::string config = FDir + "/bus.conf";
        std::ofstream(config) << "<busconfig><type>" << FType << "</type>"
                              << "<listen>unix:dir=" << FDir << "</listen>"
                              << "<auth>EXTERNAL</auth><policy context=\"default\">"
                              << "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                              << "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                              << "</policy></busconfig>\n";
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::string printAddress = "--print-address=" + std::to_string(pipe[1]);
        const std::string configFile = "--config-file=" + config;
        FDaemon = ::fork();
        if (FDaemon == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::fcntl(pipe[1], F_SETFD, 0);
            // It complains about limits it may not raise; the tests report what matters.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::execlp("dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile", configFile.c_str(),
                     printAddress.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipe[1]);
        std::string address;
        char c;
        while (::read(pipe[0], &c, 1) == 1 && c != '\n')
            address += c;
        ::close(pipe[0]);
        if (FDaemon < 0 || address.empty())
            throw std::runtime_error("dbus-daemon did not start");
        ::setenv(FVariable.c_str(), address.c_str(), 1);
    }

    void TearDown() override {
        if (FDaemon > 0) {
            ::kill(FDaemon, SIGTERM);
            ::waitpid(FDaemon, nullptr, 0);
            FDaemon = -1;
        }
        std::error_code ignored;
        std::filesystem::remove_all(FDir, ignored);
    }

private:
    std::string FType;
    std::string FVariable;
    pid_t FDaemon = -1;
    std::string FDir;
};

class PrivateSessionBus : public PrivateBus {
public:
    PrivateSessionBus() : PrivateBus("session", "DBUS_SESSION_BUS_ADDRESS") {}
};

// Where logind and other system services would be; everyone may own names on it, so a test can
// stand in for them.
class PrivateSystemBus : public PrivateBus {
public:
    PrivateSystemBus() : PrivateBus("system", "DBUS_SYSTEM_BUS_ADDRESS") {}
};

// Sends `call` on `connection` and runs `pump` until the answer is in, at most 5 s.
inline QDBusMessage Ask(const QDBusConnection& connection, const QDBusMessage& call,
                        const std::function<void()>& pump) {
    QDBusPendingCall pending = connection.asyncCall(call, 5000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (!pending.isFinished() && std::chrono::steady_clock::now() < deadline) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pending.waitForFinished();
    return pending.reply();
}

} // namespace orvanta::test
