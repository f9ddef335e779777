// A station list download killed (SIGKILL) at each step that changes a file, from the first
// temporary file through the transfers and the renames to the last clean-up: the next start
// shows a whole pair of lists, the old one or the new one, and no file of ours is left beside.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <utility>

#include "player_fixture.h"
#include "settings/list_download.h"
#include "support/stream_server.h"

namespace orvanta::test {
namespace {

const std::string kOldNames = "Old one\r\nOld two\r\n";
const std::string kOldSait = "http://127.0.0.1:9/old1\r\nhttp://127.0.0.1:9/old2\r\n";
const std::string kNewNames = "New one\r\nNew two\r\nNew three\r\n";
const std::string kNewSait =
    "http://127.0.0.1:9/new1\r\nhttp://127.0.0.1:9/new2\r\nhttp://127.0.0.1:9/new3\r\n";

// Whether a system call about to run may change a file: creating, writing, renaming, linking,
// unlinking or changing its mode.
bool ChangesFiles(const __ptrace_syscall_info& call) {
    const long nr = static_cast<long>(call.entry.nr);
    switch (nr) {
#ifdef SYS_open
    case SYS_open:
        return (call.entry.args[1] & O_CREAT) != 0;
#endif
#ifdef SYS_creat
    case SYS_creat:
#endif
#ifdef SYS_rename
    case SYS_rename:
#endif
#ifdef SYS_link
    case SYS_link:
#endif
#ifdef SYS_unlink
    case SYS_unlink:
#endif
    case SYS_write:
    case SYS_writev:
    case SYS_pwrite64:
    case SYS_fchmod:
    case SYS_renameat:
    case SYS_renameat2:
    case SYS_linkat:
    case SYS_unlinkat:
        return true;
    case SYS_openat:
        return (call.entry.args[2] & O_CREAT) != 0;
    default:
        return false;
    }
}

bool IsRename(const __ptrace_syscall_info& call) {
    const long nr = static_cast<long>(call.entry.nr);
#ifdef SYS_rename
    if (nr == SYS_rename)
        return true;
#endif
    return nr == SYS_renameat || nr == SYS_renameat2;
}

// The traced child is killed and reaped on every way out of the test.
class Child {
public:
    explicit Child(pid_t pid) : FPid(pid) {}
    ~Child() { Kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t Pid() const { return FPid; }
    // Kills it as a crash or a `kill -9` does; returns its wait status.
    int Kill() {
        int status = 0;
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, &status, 0);
            FPid = -1;
        }
        return status;
    }
    void Reaped() { FPid = -1; }

private:
    pid_t FPid;
};

// How a traced download ended.
struct Outcome {
    bool traced = true;  // false: this system does not let a test trace its child
    bool killed = false; // killed before its `killAt`-th file change, else it ran to its end
    int renames = 0;     // renames the download began before it ended
};

class KilledDownloadTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        for (const auto& [path, bytes] :
             {std::pair{"/names.txt", kNewNames}, std::pair{"/sait.txt", kNewSait}}) {
            Route route = BodyRoute(bytes);
            route.chunkBytes = 16; // several writes each, so a kill can land mid-file
            route.chunkIntervalMs = 1;
            server.Add(path, route);
        }
    }

    // The old pair and the settings pointing at the loopback site, nothing else.
    void FreshStartDir() {
        for (const auto& e : fs::directory_iterator(dir.Path()))
            fs::remove_all(e.path());
        dir.Write("names.txt", kOldNames);
        dir.Write("sait.txt", kOldSait);
        dir.Write("setup.ini", "[update]\r\na=" + server.Url("") + "\r\n");
        // Saved well before the download, as the user's files are.
        for (const char* name : {"names.txt", "sait.txt", "setup.ini"})
            fs::last_write_time(dir.Path() / name,
                                fs::file_time_type::clock::now() - std::chrono::minutes(10));
    }

    // Runs one download in a child process stopped before each system call, and kills it right
    // before its `killAt`-th file change.
    Outcome DownloadKilledAt(int killAt) {
        const pid_t pid = ::fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(77);
            ::raise(SIGSTOP);
            try {
                TIdHTTP http(nullptr);
                vcl::TIniFile settings(dir.Full("setup.ini"));
                DownloadStationLists(http, settings, dir.Path().string());
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0); // no exit handlers: the parent's objects are not the child's to end
        }
        Child child(pid);
        Outcome outcome;
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            child.Reaped();
            outcome.traced = false;
            return outcome;
        }
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        int changes = 0;
        int signal = 0;
        for (;;) {
            ::ptrace(PTRACE_SYSCALL, pid, nullptr, signal);
            signal = 0;
            ::waitpid(pid, &status, 0);
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                child.Reaped();
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    << "the download failed, status " << status;
                return outcome;
            }
            if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
                signal = WSTOPSIG(status); // a signal for the child: delivered
                continue;
            }
            __ptrace_syscall_info call{};
            if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof call, &call) <= 0 ||
                call.op != PTRACE_SYSCALL_INFO_ENTRY || !ChangesFiles(call))
                continue;
            if (++changes == killAt) {
                child.Kill();
                outcome.killed = true;
                return outcome;
            }
            outcome.renames += IsRename(call) ? 1 : 0;
        }
    }

    // The next start comes later: every file is dated back by the same hour, once per file
    // however many names it has, so the start sees what was left as left before it.
    void LaterStart() {
        std::set<std::pair<dev_t, ino_t>> dated;
        for (const auto& e : fs::directory_iterator(dir.Path())) {
            struct stat st {};
            if (::lstat(e.path().c_str(), &st) != 0 || !dated.insert({st.st_dev, st.st_ino}).second)
                continue;
            fs::last_write_time(e.path(), fs::last_write_time(e.path()) - std::chrono::hours(1));
        }
        StartPlayer();
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    StreamServer server;
};

TEST_F(KilledDownloadTest, NextStartShowsAWholePairAndNoStrayFile) {
    int keptOld = 0, tookNew = 0;
    for (int killAt = 1;; ++killAt) {
        SCOPED_TRACE("killed before file change " + std::to_string(killAt));
        FreshStartDir();
        const Outcome outcome = DownloadKilledAt(killAt);
        if (!outcome.traced)
            GTEST_SKIP() << "this system does not let a test trace its child";

        LaterStart();
        const std::string names = dir.Read("names.txt");
        const std::string sait = dir.Read("sait.txt");
        const bool isNew = names == kNewNames;
        EXPECT_EQ(names, isNew ? kNewNames : kOldNames);
        EXPECT_EQ(sait, isNew ? kNewSait : kOldSait);
        // What the main window shows: names and their URLs in step.
        const int count = isNew ? 3 : 2;
        EXPECT_EQ(Form1->ListBox2->Count(), count);
        EXPECT_EQ(Form1->ListBox3->Count(), count);
        if (Form1->ListBox3->Count() == count) {
            EXPECT_EQ(Form1->ListBox3->Items()[count - 1],
                      isNew ? "http://127.0.0.1:9/new3" : "http://127.0.0.1:9/old2");
        }
        EXPECT_EQ(Entries(), (std::vector<std::string>{"names.txt", "sait.txt", "setup.ini"}));
        ClosePlayer();
        (isNew ? tookNew : keptOld) += 1;

        if (!outcome.killed) {
            // Ran to its end: it replaced the pair, through its renames, every one of which had
            // a kill land before it in an earlier round.
            EXPECT_TRUE(isNew);
            EXPECT_GE(outcome.renames, 2);
            break;
        }
        ASSERT_LT(killAt, 500) << "the download never ends";
    }
    // Kills before the new pair was complete kept the old one; later ones gave the new one.
    EXPECT_GT(keptOld, 0);
    EXPECT_GT(tookNew, 1);
    RecordProperty("kept_old", keptOld);
    RecordProperty("took_new", tookNew);
}

} // namespace
} // namespace orvanta::test
