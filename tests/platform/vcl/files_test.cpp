/*
 * Exercises the file helpers on real temporary folders: existence checks, path joining, the
 * process folder, whole-file reads with limits, single and paired atomic writes, and recovery
 * after an interrupted paired save. FilesTest gives each test a fresh folder from mkdtemp and
 * removes it afterwards, and ListFilesTest adds helpers that write, age and list files there. The
 * pair tests build by hand the temporaries a crash could leave. They call RecoverFilePair and then
 * RemoveStaleTemporaries, as a new start would, and check both the contents and the folder
 * listing, so a stray file fails a test as surely as wrong bytes do. The last test kills a saving
 * child process at random moments and expects the same outcome.
 */
#include "platform/vcl/core/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vcl;
namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    // mkdtemp rewrites the trailing XXXXXX in place, so after the call the pattern string holds
    // the new folder's name; throwing stops the test before it touches anything.
    FilesTest() {
        std::string pattern = (fs::temp_directory_path() / "orvanta-files-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FDir = pattern;
    }
    // The error_code overload reports failure through ec instead of throwing, so a cleanup that
    // fails cannot throw out of a destructor.
    ~FilesTest() override {
        std::error_code ec;
        fs::remove_all(FDir, ec);
    }
    // Binary mode keeps \r\n exactly as stored; a missing file leaves the stream failed and yields
    // an empty string.
    std::string Read(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string FDir;
};

TEST_F(FilesTest, FileExistsOnlyForFiles) {
    // Writing nothing to a temporary stream still creates an empty file, which must count as
    // existing, while a folder with a file-like name must not.
    std::ofstream(FDir + "/names.txt") << "";
    fs::create_directory(FDir + "/sait.txt");
    EXPECT_TRUE(FileExists(FDir + "/names.txt"));
    EXPECT_TRUE(FileExists(FDir + "//names.txt"));
    EXPECT_FALSE(FileExists(FDir + "/sait.txt"));
    EXPECT_FALSE(FileExists(FDir + "/setup.ini"));
    EXPECT_FALSE(FileExists(""));
}

TEST(Files, JoinPath) {
    const struct {
        const char* dir;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/home/user", "setup.ini", "/home/user/setup.ini"},
        {"/home/user/", "setup.ini", "/home/user/setup.ini"},
        {"/", "names.txt", "/names.txt"},
        {"", "sait.txt", "sait.txt"},
    };
    // The cases show that a trailing separator on the folder is not doubled and that an empty
    // folder yields the bare name.
    for (const auto& c : cases)
        EXPECT_EQ(JoinPath(c.dir, c.name), c.joined) << c.dir;
}

TEST_F(FilesTest, CurrentDirIsTheProcessDirectory) {
    // The process folder is put back before any assertion, so a failure cannot leave later tests
    // running inside the temporary folder; the comparison uses the canonical path because the
    // temporary folder may be reached through a symbolic link.
    const auto before = fs::current_path();
    fs::current_path(FDir);
    const std::string dir = GetCurrentDir();
    fs::current_path(before);
    EXPECT_EQ(dir, fs::canonical(FDir).string());
    EXPECT_EQ(GetCurrentDir(), before.string());
}

TEST_F(FilesTest, ReplacingKeepsASymbolicLinkAndWritesItsTarget) {
    std::ofstream(FDir + "/real.ini") << "old";
    fs::create_symlink(FDir + "/real.ini", FDir + "/setup.ini");
    // The returned error_code is false on success; the link must survive as a link and its target
    // must receive the new bytes.
    ASSERT_FALSE(WriteFileAtomically(FDir + "/setup.ini", "new"));
    EXPECT_TRUE(fs::is_symlink(FDir + "/setup.ini"));
    EXPECT_EQ(Read(FDir + "/real.ini"), "new");
}

TEST_F(FilesTest, NewFileGetsTheUsualModeAndErrorsAreReported) {
    // Fixing the umask at 022 for the write makes the expected 0644 independent of the mask the
    // test runner had, and the old mask is restored straight afterwards.
    const mode_t old = ::umask(022);
    const auto err = WriteFileAtomically(FDir + "/names.txt", "a\r\n");
    ::umask(old);
    ASSERT_FALSE(err) << err.message();
    struct stat st {};
    ASSERT_EQ(::stat((FDir + "/names.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    EXPECT_EQ(WriteFileAtomically(FDir + "/missing/names.txt", "x"),
              std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(WriteFileAtomically(FDir + "/names.txt/x", "x"),
              std::make_error_code(std::errc::not_a_directory));

    // A failed read must leave the output string exactly as it was.
    std::string bytes = "unchanged";
    EXPECT_EQ(ReadWholeFile(FDir + "/nothing", bytes),
              std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(bytes, "unchanged");
    EXPECT_FALSE(ReadWholeFile(FDir + "/names.txt", bytes));
    EXPECT_EQ(bytes, "a\r\n");
}

// ---- Files read and written as the player keeps them ----

class ListFilesTest : public FilesTest {
public:
    std::string Names() const { return FDir + "/names.txt"; }
    std::string Urls() const { return FDir + "/sait.txt"; }
    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(FDir + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Sets a file's modification time `age` before now.
    void Age(const std::string& name, std::chrono::seconds age) const {
        // The time is taken from file_time_type's own clock so the offset applies directly; a
        // negative age dates the file in the future.
        const auto when = fs::file_time_type::clock::now() - age;
        fs::last_write_time(FDir + "/" + name, when);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(FDir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Serves as the current time that RecoverFilePair and RemoveStaleTemporaries compare file
    // times against.
    static TFileTime Now() { return std::chrono::system_clock::now(); }
};

TEST_F(ListFilesTest, ReadingWhatIsNotARegularFileNeverWaits) {
    ASSERT_EQ(::mkfifo((FDir + "/fifo").c_str(), 0644), 0);
    std::string bytes = "unchanged";
    // Opening a FIFO for reading would wait for a writer forever.
    EXPECT_EQ(ReadWholeFile(FDir + "/fifo", bytes), std::make_error_code(std::errc::not_supported));
    // A character device is refused as not supported, since it would never end, and a folder as
    // is_a_directory.
    EXPECT_EQ(ReadWholeFile("/dev/zero", bytes), std::make_error_code(std::errc::not_supported));
    EXPECT_EQ(ReadWholeFile(FDir, bytes), std::make_error_code(std::errc::is_a_directory));
    Put("names.txt", "12345");
    // The third argument caps the size: five bytes against a limit of 4 is too large and leaves
    // bytes untouched, while a limit of exactly 5 is accepted.
    EXPECT_EQ(ReadWholeFile(Names(), bytes, 4), std::make_error_code(std::errc::file_too_large));
    EXPECT_EQ(bytes, "unchanged");
    EXPECT_FALSE(ReadWholeFile(Names(), bytes, 5));
    EXPECT_EQ(bytes, "12345");
}

TEST_F(ListFilesTest, CreatingANewFileNeverReplacesOne) {
    Put("names.txt.bak", "older copy");
    EXPECT_EQ(CreateNewFile(FDir + "/names.txt.bak", "new"),
              std::make_error_code(std::errc::file_exists));
    EXPECT_EQ(Read(FDir + "/names.txt.bak"), "older copy");
    EXPECT_FALSE(CreateNewFile(FDir + "/names.txt.bak.2", "new"));
    EXPECT_EQ(Read(FDir + "/names.txt.bak.2"), "new");
    // The listing confirms that neither call left a temporary behind.
    EXPECT_EQ(Entries(), (std::vector<std::string>{"names.txt.bak", "names.txt.bak.2"}));
}

TEST_F(ListFilesTest, PairIsReplacedWholeOrNotAtAll) {
    const struct {
        const char* label;
        std::function<void(ListFilesTest&)> arrange;
        const char* urls; // where the second file goes, in the folder
        int failing;      // -1: both replaced
        std::errc error;
    } cases[] = {
        {"both written", [](ListFilesTest&) {}, "sait.txt", -1, {}},
        {"names.txt is a folder",
         [](ListFilesTest& t) {
             fs::remove(t.Names());
             fs::create_directory(t.Names());
         },
         "sait.txt", 0, std::errc::is_a_directory},
        {"sait.txt is a folder",
         [](ListFilesTest& t) {
             fs::remove(t.Urls());
             fs::create_directory(t.Urls());
         },
         "sait.txt", 1, std::errc::is_a_directory},
        {"sait.txt in a missing folder", [](ListFilesTest&) {}, "gone/sait.txt", 1,
         std::errc::no_such_file_or_directory},
    };
    // Each case rebuilds the folder from nothing, so files left by an earlier case cannot change
    // the listing taken in `before`.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(FDir);
        fs::create_directory(FDir);
        Put("names.txt", "A\r\nB\r\n");
        Put("sait.txt", "a\r\nb\r\n");
        c.arrange(*this);
        const auto before = Entries();
        const std::string urls = FDir + "/" + c.urls;
        // Index names the file that failed, 0 for the first and 1 for the second, and is negative
        // when both were replaced.
        const TPairWriteError err = WriteFilePairAtomically({Names(), "N\r\n"}, {urls, "u\r\n"});
        EXPECT_EQ(err.Index, c.failing);
        if (c.failing < 0) {
            EXPECT_EQ(Read(Names()), "N\r\n");
            EXPECT_EQ(Read(Urls()), "u\r\n");
            continue;
        }
        EXPECT_EQ(err.Error, std::make_error_code(c.error));
        // Nothing replaced and nothing left behind.
        EXPECT_EQ(Entries(), before);
        // A case that put a folder in a file's place has nothing readable there, so contents are
        // checked only where a regular file still stands.
        if (fs::is_regular_file(Names())) {
            EXPECT_EQ(Read(Names()), "A\r\nB\r\n");
        }
        if (fs::is_regular_file(Urls())) {
            EXPECT_EQ(Read(Urls()), "a\r\nb\r\n");
        }
    }
}

// The states a crash can leave a pair save in, built by hand: what the next start makes of them.
TEST_F(ListFilesTest, RecoveryFinishesOnlyAPairThatWasCompleteAndIsNewer) {
    using namespace std::chrono_literals;
    // In these cases a temporary whose name carries 'pair-' holds a finished half of a pair, and
    // one without it counts as still being written; recovery is expected only when every remaining
    // half is finished and newer than the files in place.
    const struct {
        const char* label;
        std::vector<std::pair<std::string, std::string>> temporaries; // name, contents
        std::chrono::seconds tempAge;
        std::chrono::seconds filesAge;
        bool recovered;
        const char* names;
        const char* urls;
    } cases[] = {
        {"both complete, none renamed",
         {{".~names.txt.pair-Ab12Cd", "N\r\n"}, {".~sait.txt.pair-Ab12Cd", "u\r\n"}},
         10s,
         60s,
         true,
         "N\r\n",
         "u\r\n"},
        {"names renamed, urls not",
         {{".~sait.txt.pair-Ab12Cd", "u\r\n"}},
         10s,
         60s,
         true,
         "A\r\n",
         "u\r\n"},
        {"urls still being written",
         {{".~names.txt.pair-Ab12Cd", "N\r\n"}, {".~sait.txt.Ab12Cd", "u"}},
         10s,
         60s,
         false,
         "A\r\n",
         "a\r\n"},
        {"older than the files now in place",
         {{".~names.txt.pair-Ab12Cd", "N\r\n"}, {".~sait.txt.pair-Ab12Cd", "u\r\n"}},
         60s,
         10s,
         false,
         "A\r\n",
         "a\r\n"},
        {"another copy of the program is saving right now",
         {{".~names.txt.pair-Ab12Cd", "N\r\n"}, {".~sait.txt.pair-Ab12Cd", "u\r\n"}},
         -10s,
         60s,
         false,
         "A\r\n",
         "a\r\n"},
    };
    // The files in place are aged first and then each temporary, so the comparison of their times
    // alone decides each case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(FDir);
        fs::create_directory(FDir);
        Put("names.txt", "A\r\n");
        Put("sait.txt", "a\r\n");
        Age("names.txt", c.filesAge);
        Age("sait.txt", c.filesAge);
        for (const auto& [name, bytes] : c.temporaries) {
            Put(name, bytes);
            Age(name, c.tempAge);
        }
        // In the second case names.txt keeps what it holds, taken as already renamed because its
        // temporary is gone, and only sait.txt takes u.
        EXPECT_EQ(RecoverFilePair(Names(), Urls(), Now()), c.recovered);
        EXPECT_EQ(Read(Names()), c.names);
        EXPECT_EQ(Read(Urls()), c.urls);
        // This runs after recovery, which uses up the temporaries it finishes with; removal then
        // clears whatever is left.
        RemoveStaleTemporaries(FDir, {"names.txt", "sait.txt"}, Now());
        std::vector<std::string> expected{"names.txt", "sait.txt"};
        // A negative age dates the temporaries after Now, so removal leaves them too and they stay
        // in the expected listing.
        if (c.tempAge < 0s)
            for (const auto& t : c.temporaries)
                expected.push_back(t.first); // not ours to touch yet
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Entries(), expected);
    }
}

// A pair whose first file was renamed keeps that file's pair name on it until the second is in
// place, so a start after a crash during an undo can tell the new first file from the old one.
TEST_F(ListFilesTest, RecoveryTakesTheMarkedFirstFileAsInPlace) {
    using namespace std::chrono_literals;
    Put("names.txt", "N\r\n");
    Put("sait.txt", "a\r\n");
    Put(".~sait.txt.pair-Ab12Cd", "u\r\n");
    Age("names.txt", 10s);
    // sait.txt is older than its temporary, and names.txt is as new as it, matching the state
    // after the first rename.
    Age("sait.txt", 60s);
    Age(".~sait.txt.pair-Ab12Cd", 10s);
    // A hard link puts the pair-marked name on names.txt's own contents, which is the state right
    // after the first rename when that name is kept; recovery must take N as in place, finish
    // sait.txt and drop both temporaries.
    ASSERT_EQ(::link(Names().c_str(), (FDir + "/.~names.txt.pair-Ab12Cd").c_str()), 0);
    EXPECT_TRUE(RecoverFilePair(Names(), Urls(), Now()));
    EXPECT_EQ(Read(Names()), "N\r\n");
    EXPECT_EQ(Read(Urls()), "u\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"names.txt", "sait.txt"}));
}

TEST_F(ListFilesTest, OnlyOurOwnStaleTemporariesAreRemoved) {
    using namespace std::chrono_literals;
    // As the cases expect, a removable temporary is '.~' and a managed name, optionally with
    // '.bak' or '.bak.' and a number, then a dot and either six letters or digits or 'pair-' and
    // six; any other name, or a file dated after Now, stays.
    const struct {
        const char* name;
        std::chrono::seconds age;
        bool removed;
    } cases[] = {
        {".~setup.ini.aB3xY9", 60s, true},
        {".~names.txt.Zz09aa", 60s, true},
        {".~sait.txt.pair-Qw12Er", 60s, true},
        {".~names.txt.bak.k2J4l6", 60s, true},
        {".~names.txt.bak.2.k2J4l6", 60s, true},
        {".~setup.ini.aB3xY9", -60s, false}, // made after this process started
        {".~other.txt.aB3xY9", 60s, false},  // not one of ours
        {".~setup.ini.aB3x", 60s, false},    // not our naming
        {".~setup.ini.aB3x-9", 60s, false},
        {".~setup.ini", 60s, false},
        {"setup.ini.aB3xY9", 60s, false},
        {".~names.txt.bakery.aB3xY9", 60s, false},
    };
    // One file per case, removed again afterwards, so the count of 1 or 0 comes from that file
    // alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.name, "x");
        Age(c.name, c.age);
        EXPECT_EQ(RemoveStaleTemporaries(FDir, {"setup.ini", "names.txt", "sait.txt"}, Now()),
                  c.removed ? 1 : 0);
        EXPECT_EQ(fs::exists(FDir + "/" + c.name), !c.removed);
        fs::remove(FDir + "/" + c.name);
    }
}

// Ten minutes is a loose bound on how long the test binary may already have run.
TEST(Files, ProcessStartTimeIsJustBeforeNow) {
    const auto started = ProcessStartTime();
    const auto now = std::chrono::system_clock::now();
    EXPECT_LE(started, now);
    EXPECT_GT(started, now - std::chrono::minutes(10));
}

// Saves killed at random moments: whatever moment, the next start leaves a whole pair (the old
// one or the new one) and not one temporary.
TEST_F(ListFilesTest, KilledSavesNeverLeaveAPairOutOfStepOrAStrayFile) {
    Put("names.txt", "0\r\n");
    Put("sait.txt", "0\r\n");
    std::mt19937 random(12345);
    int recovered = 0;
    for (int round = 1; round <= 150; ++round) {
        // The child never returns to the test framework; it saves in an endless loop until it is
        // killed.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = round * 1000;; ++i) {
                // Both files get the same text, so any pair out of step shows up as differing
                // contents; the filler of 0 to 2999 bytes varies the length, so kills land inside
                // writes of different sizes.
                const std::string text = std::to_string(i) + "\r\n" + std::string(i % 3000, 'x');
                WriteFilePairAtomically({Names(), text}, {Urls(), text});
            }
        }
        // A wait of 0 to 3999 microseconds moves the kill to a different point of a save each
        // round; SIGKILL cannot be caught, so the child gets no chance to clean up.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Recovery and then removal, in the same order a new start would use.
        recovered += RecoverFilePair(Names(), Urls(), Now()) ? 1 : 0;
        RemoveStaleTemporaries(FDir, {"names.txt", "sait.txt"}, Now());
        ASSERT_EQ(Read(Names()), Read(Urls())) << "round " << round;
        ASSERT_EQ(Entries(), (std::vector<std::string>{"names.txt", "sait.txt"}))
            << "round " << round;
    }
    // The number of rounds in which a pair was finished depends on timing, so it is recorded
    // rather than asserted.
    RecordProperty("recovered", recovered);
}

} // namespace
