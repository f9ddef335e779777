// Stations served over HTTPS: the tone comes through TLS from a local server with a throw-away
// certificate (stations' certificates are not checked, as with plain HTTP), and an answer that
// is not audio fails quietly. The local server never outlives the test, however the test ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "engine_fixture.h"
#include "support/tls_server.h"

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using HttpsTest = EngineFixture;

TEST_F(HttpsTest, StationOverTlsPlaysItsTone) {
    TlsServer tls(ORVANTA_FIXTURES_DIR);
    ASSERT_TRUE(tls.Running()) << "openssl s_server did not start";
    const HSTREAM stream =
        BASS_StreamCreateURL(tls.Url("tone_1k_stereo.mp3").c_str(), 0, 0, nullptr, nullptr);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    Play(800);
    const std::vector<float> left = Tail(300, 0);
    EXPECT_NEAR(ZeroCrossingFrequency(left, kRate), kToneHz, 5.0);
    EXPECT_NEAR(ToneAmplitude(left, kRate, kToneHz), kToneLeft, 0.05);
}

// FFmpeg closes a failed TLS connection through the interrupt callback after freeing what it
// read into: the engine must not look at it then (the address sanitizer build catches it).
TEST_F(HttpsTest, MissingFileOverTlsFailsQuietly) {
    TlsServer tls(ORVANTA_FIXTURES_DIR);
    ASSERT_TRUE(tls.Running()) << "openssl s_server did not start";
    for (const char* file : {"nothing.mp3", "make_fixtures.sh", "red_blue_80x40.jpg"})
        EXPECT_EQ(BASS_StreamCreateURL(tls.Url(file).c_str(), 0, 0, nullptr, nullptr), 0u) << file;
}

bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    // A zombie no one has reaped yet is gone too.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

// Run by the test below in a process of its own, which it then kills.
TEST(TlsServerTest, DISABLED_HoldsAServerUntilKilled) {
    TlsServer tls(ORVANTA_FIXTURES_DIR);
    ASSERT_TRUE(tls.Running());
    std::cout << "\nTLS " << tls.ServerPid() << " " << tls.Dir() << std::endl;
    ::pause();
}

TEST(TlsServerTest, KilledTestLeavesNoServerAndNoFiles) {
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"https_test", "--gtest_also_run_disabled_tests",
                          "--gtest_filter=TlsServerTest.DISABLED_HoldsAServerUntilKilled", nullptr};
    pid_t child = -1;
    ASSERT_EQ(
        posix_spawn(&child, "/proc/self/exe", &actions, nullptr, const_cast<char**>(argv), environ),
        0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);

    std::string text;
    pid_t server = -1;
    std::string dir;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (server < 0 && std::chrono::steady_clock::now() < end) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, static_cast<std::size_t>(n));
        const std::size_t at = text.find("\nTLS ");
        if (at != std::string::npos && text.find('\n', at + 1) != std::string::npos)
            std::istringstream(text.substr(at + 5)) >> server >> dir;
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(out[0]);
    ASSERT_GT(server, 0) << text;
    ASSERT_FALSE(dir.empty());

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((!Gone(server) || fs::exists(dir)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(20));
    EXPECT_TRUE(Gone(server)) << "openssl s_server " << server << " still runs";
    EXPECT_FALSE(fs::exists(dir)) << dir << " still exists";
}

} // namespace
} // namespace orvanta::test
