// The single-copy lock within one process; two real copies of the program are in the window
// manager tests.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>

#include "platform/shell/single_instance.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh XDG_RUNTIME_DIR, so leftovers from one test cannot affect the next.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvanta_single_XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        dir = pattern;
        ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }
    // QCoreApplication keeps a reference to argc and uses argv for its whole lifetime, so they are
    // members declared before app, and members are built in declaration order.
    int argc = 1;
    char name[8] = "test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    fs::path dir;
};

TEST_F(SingleInstanceTest, OneHolderPerNameUntilItLetsGo) {
    // The handle tests true while it holds the name; a second claim on the same name fails,
    // another name is independent, and reset releases the hold.
    auto first = shell::SingleInstance::Claim("Orvanta", {});
    ASSERT_TRUE(first);
    EXPECT_FALSE(shell::SingleInstance::Claim("Orvanta", {}));
    EXPECT_TRUE(shell::SingleInstance::Claim("Other", {}));
    first.reset();
    EXPECT_TRUE(shell::SingleInstance::Claim("Orvanta", {}));
}

TEST_F(SingleInstanceTest, LeftoversOfAKilledCopyDoNotStopTheNextStart) {
    // A copy killed outright: its lock file and socket stay behind, its lock does not.
    const pid_t child = ::fork();
    // SIGKILL cannot be caught, so the child's handle is never destroyed and nothing is tidied up
    // before it dies.
    if (child == 0) {
        auto held = shell::SingleInstance::Claim("Orvanta", {});
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // The files are checked only after confirming that the child really died from a signal.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(fs::exists(shell::SingleInstance::LockPath("Orvanta")));
    EXPECT_TRUE(fs::exists(shell::SingleInstance::SocketName("Orvanta")));
    // A new claim has to succeed even though both files are still there.
    EXPECT_TRUE(shell::SingleInstance::Claim("Orvanta", {}));
}

TEST_F(SingleInstanceTest, SignalWithNobodyListeningGivesUpInBoundedTime) {
    const auto start = std::chrono::steady_clock::now();
    // With nobody holding the name, Signal must fail within five seconds rather than wait for an
    // answer forever.
    EXPECT_FALSE(shell::SingleInstance::Signal("Nobody"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
