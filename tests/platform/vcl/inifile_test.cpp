/*
 * Checks TIniFile against a real setup.ini in a fresh temporary folder: how integers and booleans
 * are parsed, the exact bytes that writes produce, and that edits leave every other line, line end
 * and byte order mark as found. Other tests check that each read sees the file as it is now, even
 * when a same-size edit keeps its times or inode. Writes are made to fail through permissions, a
 * folder in the file's place, a file-size limit, and files that are not settings files. Each time
 * EIniFileException must say 'Unable to write to' and give the path, while the old bytes and the
 * folder listing stay as they were.
 */
#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/core/inifile.h"

#include <gtest/gtest.h>

#include "support/unprivileged_user.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace vcl;
namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    IniFileTest() {
        std::string pattern = (fs::temp_directory_path() / "orvanta-ini-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FDir = pattern;
        ::chmod(FDir.c_str(), 0777); // reachable by the unprivileged user some tests switch to
        // Every test works on this single path inside the fresh folder.
        FPath = FDir + "/setup.ini";
    }
    // Full permissions are restored first because a test may leave the folder read-only, which
    // would stop remove_all from deleting what is inside.
    ~IniFileTest() override {
        std::error_code ec;
        fs::permissions(FDir, fs::perms::all, ec);
        fs::remove_all(FDir, ec);
    }

    // Binary mode with truncation makes the file hold exactly these bytes, line ends included.
    void Put(const std::string& bytes) {
        std::ofstream out(FPath, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Bytes() const {
        std::ifstream in(FPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names are left unsorted; tests compare the result only with a single expected name.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(FDir))
            names.push_back(e.path().filename().string());
        return names;
    }

    std::string FDir;
    std::string FPath;
};

using orvanta::test::AsUnprivilegedUser;

TEST_F(IniFileTest, IntegerRule) {
    // 77 differs from every value a case parses, so a fallback to the default is plain to see.
    const int def = 77;
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // int. Hex is read as a 32-bit pattern, so 0xFFFFFFFF gives -1 and 0x80000000 the minimum,
    // while 0x100000000 needs a ninth significant digit and falls back; leading zeros, as in
    // 0x000000064, do not count. A sign before hex, a second 0 or x, or any trailing text yields
    // the default.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"100", 100},
        {"0", 0},
        {"+5", 5},
        {"-5", -5},
        {"007", 7},
        {"  12  ", 12}, // spacing around the value is not part of it
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", def},
        {"-2147483649", def},
        {"99999999999999999999", def},
        {"0x64", 100},
        {"0X64", 100},
        {"0x5", 5},
        {"0xfF", 255},
        {"0x7FFFFFFF", 2147483647},
        {"0xFFFFFFFF", -1},
        {"0x80000000", -2147483647 - 1},
        {"0x000000064", 100},
        {"0x100000000", def},
        {"0x", def},
        {"0X", def},
        {"0xx5", def},
        {"0xg", def},
        {"0x1 2", def},
        {"-0x10", def},
        {"00x5", def},
        {"x10", def},
        {"$10", def},
        {"1.5", def},
        {"1e3", def},
        {"1 2", def},
        {"+", def},
        {"-", def},
        {"--1", def},
        {"abc", def},
        {"", def},
    };
    // Each case rewrites the file and reads through a new TIniFile, so no earlier value can carry
    // over.
    for (const auto& c : cases) {
        Put(std::string("[alpha]\r\na=") + c.text + "\r\n");
        EXPECT_EQ(TIniFile(FPath).ReadInteger("alpha", "a", def), c.expected)
            << '"' << c.text << '"';
    }
}

// As the cases expect, a value that parses as a nonzero integer is true and zero is false; text
// that is not an integer, an empty value, or a missing key gives the default, which the two
// columns tell apart.
TEST_F(IniFileTest, BooleanRule) {
    const struct {
        const char* text; // nullptr: key missing
        bool withDefaultFalse;
        bool withDefaultTrue;
    } cases[] = {
        {"1", true, true},   {"2", true, true},      {"-1", true, true},   {"0x1", true, true},
        {"0", false, false}, {"0x0", false, false},  {"yes", false, true}, {"true", false, true},
        {"", false, true},   {nullptr, false, true},
    };
    for (const auto& c : cases) {
        Put(c.text ? std::string("[visible]\r\na=") + c.text + "\r\n" : "[visible]\r\nb=1\r\n");
        TIniFile ini(FPath);
        EXPECT_EQ(ini.ReadBool("visible", "a", false), c.withDefaultFalse)
            << (c.text ? c.text : "-");
        EXPECT_EQ(ini.ReadBool("visible", "a", true), c.withDefaultTrue) << (c.text ? c.text : "-");
    }
}

// The cases show new sections and keys appended in the order first written, with CRLF ends, and
// the second write of top/a updating it in place; WriteBool stores 1 or 0, and no temporary is
// left in the folder.
TEST_F(IniFileTest, WritesCreateTheFileInWindowsLayout) {
    TIniFile ini(FPath);
    ini.WriteInteger("top", "a", 100);
    ini.WriteInteger("left", "a", -150);
    ini.WriteBool("visible", "a", true);
    ini.WriteBool("visible", "b", false);
    ini.WriteString("radio", "a", "-1");
    ini.WriteInteger("top", "a", 120);
    EXPECT_EQ(Bytes(), "[top]\r\na=120\r\n"
                       "[left]\r\na=-150\r\n"
                       "[visible]\r\na=1\r\nb=0\r\n"
                       "[radio]\r\na=-1\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"setup.ini"});
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCase) {
    TIniFile ini(FPath);
    ini.WriteBool("play", "a", true);
    EXPECT_TRUE(ini.ReadBool("Play", "a", false));
    EXPECT_EQ(ini.ReadString("PLAY", "A", "0"), "1");

    // The same object sees the file rewritten behind it, and its update keeps the spelling PLAY/A
    // already in the file.
    Put("[PLAY]\r\nA=1\r\n");
    EXPECT_EQ(ini.ReadString("Play", "a", "0"), "1");
    ini.WriteBool("play", "a", false);
    EXPECT_EQ(Bytes(), "[PLAY]\r\nA=0\r\n"); // updated where it stands, not added again
}

TEST_F(IniFileTest, EditsKeepEveryOtherLineAsItWas) {
    // LF line ends, comments, spaces around "=", junk and no final line end.
    Put("; written by hand\n"
        "stray=before any section\n"
        "[ alpha ]\n"
        "a = 90\n"
        "garbage line \x01\xff\n"
        "\n"
        "[zvuk]\n"
        "a=10");
    TIniFile ini(FPath);
    EXPECT_EQ(ini.ReadInteger("alpha", "a", 0), 90);
    EXPECT_EQ(ini.ReadInteger("zvuk", "a", 0), 10);
    // A key above every section belongs to none, even when asked for under an empty section name.
    EXPECT_EQ(ini.ReadString("", "stray", "none"), "none");

    // A new key goes after the last nonblank line of its section, before the blank line, and uses
    // the file's LF ends; a missing section is added at the end, after a line end has been given
    // to the unterminated last line. Spacing around '=' in an existing line is kept.
    ini.WriteInteger("alpha", "a", 120);
    ini.WriteInteger("alpha", "b", 5);
    ini.WriteInteger("zvuk", "b", 6);
    ini.WriteInteger("top", "a", 100);
    EXPECT_EQ(Bytes(), "; written by hand\n"
                       "stray=before any section\n"
                       "[ alpha ]\n"
                       "a = 120\n"
                       "garbage line \x01\xff\n"
                       "b=5\n"
                       "\n"
                       "[zvuk]\n"
                       "a=10\n"
                       "b=6\n"
                       "[top]\n"
                       "a=100\n");
}

// A bare CR counts as a line end. The first of two duplicate keys or sections wins for reads and
// is the one rewritten, and [Radio] matches case-insensitively but is left untouched.
TEST_F(IniFileTest, DuplicatesAndOddLineEnds) {
    Put("[radio]\ra=3\ra=4\r[Radio]\r\na=5\r\n");
    TIniFile ini(FPath);
    EXPECT_EQ(ini.ReadInteger("radio", "a", 0), 3);
    ini.WriteInteger("radio", "a", 7);
    EXPECT_EQ(Bytes(), "[radio]\ra=7\ra=4\r[Radio]\r\na=5\r\n");
}

// The three-byte UTF-8 mark before the first section is not read as part of the section name and
// is written back unchanged.
TEST_F(IniFileTest, ByteOrderMarkIsSkippedAndKept) {
    Put("\xef\xbb\xbf[alpha]\r\na=0x64\r\n");
    TIniFile ini(FPath);
    EXPECT_EQ(ini.ReadInteger("alpha", "a", 150), 100);
    ini.WriteInteger("alpha", "a", 50);
    EXPECT_EQ(Bytes(), "\xef\xbb\xbf[alpha]\r\na=50\r\n");
}

// Only the text before the first line break is stored, so a value cannot start a section of its
// own.
TEST_F(IniFileTest, ALineBreakInAValueCannotAddLines) {
    TIniFile ini(FPath);
    ini.WriteString("radio", "a", "1\r\n[alpha]\r\na=0");
    EXPECT_EQ(Bytes(), "[radio]\r\na=1\r\n");
    EXPECT_FALSE(ini.SectionExists("alpha"));
}

TEST_F(IniFileTest, MissingOrUnreadableFileReadsAsDefaults) {
    TIniFile missing(FPath);
    EXPECT_EQ(missing.ReadInteger("alpha", "a", 150), 150);
    EXPECT_EQ(missing.ReadString("visible", "a", "0"), "0");
    EXPECT_FALSE(missing.ReadBool("Play", "a", false));
    EXPECT_FALSE(missing.SectionExists("alpha"));
    EXPECT_FALSE(fs::exists(FPath)); // reading creates nothing

    // A folder standing where the file should be also reads as defaults rather than raising an
    // error.
    fs::create_directory(FPath);
    EXPECT_EQ(TIniFile(FPath).ReadInteger("alpha", "a", 150), 150);
}

TEST_F(IniFileTest, EveryReadSeesTheFileAsItIsNow) {
    TIniFile mainWindow(FPath);
    TIniFile settingsWindow(FPath);
    EXPECT_EQ(mainWindow.ReadString("visible", "d", "0"), "0");
    settingsWindow.WriteBool("visible", "d", true);
    EXPECT_EQ(mainWindow.ReadString("visible", "d", "0"), "1");
    Put("[visible]\nd=0\n"); // another program rewrites the file
    EXPECT_EQ(mainWindow.ReadString("visible", "d", "1"), "0");
    mainWindow.WriteInteger("alpha", "a", 3);
    EXPECT_EQ(settingsWindow.ReadInteger("alpha", "a", 0), 3);
    // The write goes into the file as the other program left it, using its LF ends.
    EXPECT_EQ(Bytes(), "[visible]\nd=0\n[alpha]\na=3\n");
}

// The reader keeps what it parsed while the file looks unchanged; every kind of edit between two
// reads must still show: in place with the same size (at once, within one step of the file
// system's clock, and with the old times put back), and a same-size file renamed over it with
// the old times.
TEST_F(IniFileTest, EditsBetweenTwoReadsAreSeenWhateverTheyKeep) {
    // Opening with r+b does not truncate; because every write here has the same length, the
    // contents change while the inode and size stay the same.
    const auto InPlace = [&](const std::string& bytes) {
        // Rewrites the same inode, as an editor saving in place does.
        std::FILE* f = std::fopen(FPath.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    // The modification time in seconds and nanoseconds, plus the inode, together tell whether a
    // stat can spot a change.
    const auto Times = [&] {
        struct stat st {};
        ::stat(FPath.c_str(), &st);
        return std::tuple{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ino};
    };
    // Sets both access and modification time to mtime, putting back the stamp the write changed.
    const auto PutTimes = [&](timespec mtime) {
        const timespec times[2] = {mtime, mtime};
        ASSERT_EQ(::utimensat(AT_FDCWD, FPath.c_str(), times, 0), 0);
    };

    Put("[visible]\r\nd=0\r\n");
    TIniFile ini(FPath);
    // A settled file first, so the reader would keep it.
    ::usleep(30'000);
    // Two reads of an unchanged file; the second may be served from what the reader kept.
    EXPECT_EQ(ini.ReadString("visible", "d", "x"), "0");
    EXPECT_EQ(ini.ReadString("visible", "d", "x"), "0");

    // Back-to-back same-size writes, each followed by a read: many fall within one clock step.
    int sameStamp = 0;
    // The digits cycle through 0 to 9, so each write differs from the one before. sameStamp counts
    // writes that left the time and inode unchanged; it depends on the file system's clock, so it
    // is recorded rather than asserted.
    for (int i = 0; i < 200; ++i) {
        const auto before = Times();
        const std::string digit = std::to_string(i % 10);
        InPlace("[visible]\r\nd=" + digit + "\r\n");
        sameStamp += Times() == before;
        ASSERT_EQ(ini.ReadString("visible", "d", "x"), digit) << "write " << i;
    }
    RecordProperty("writes_within_one_clock_step", sameStamp);

    // The old size and modification time put back after an in-place edit.
    ::usleep(30'000);
    EXPECT_EQ(ini.ReadString("visible", "d", "x"), "9");
    // The saved stamp is put back after the edit and checked equal, so only the contents differ,
    // not the size, time or inode.
    const auto stamp = Times();
    const timespec mtime{std::get<0>(stamp), std::get<1>(stamp)};
    InPlace("[visible]\r\nd=5\r\n");
    PutTimes(mtime);
    ASSERT_EQ(Times(), stamp);
    EXPECT_EQ(ini.ReadString("visible", "d", "x"), "5");

    // Another file of the same size and times renamed over it.
    ::usleep(30'000);
    EXPECT_EQ(ini.ReadString("visible", "d", "x"), "5");
    // The replacement has the same size and times but a new inode, since it arrives by rename.
    const std::string other = FPath + ".new";
    { std::ofstream(other, std::ios::binary) << "[visible]\r\nd=7\r\n"; }
    const timespec times[2] = {mtime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), times, 0), 0);
    ASSERT_EQ(::rename(other.c_str(), FPath.c_str()), 0);
    EXPECT_EQ(ini.ReadString("visible", "d", "x"), "7");
    EXPECT_TRUE(ini.SectionExists("visible"));

    // Gone, then back.
    fs::remove(FPath);
    EXPECT_EQ(ini.ReadString("visible", "d", "x"), "x");
    Put("[visible]\r\nd=1\r\n");
    EXPECT_EQ(ini.ReadString("visible", "d", "x"), "1");
}

TEST_F(IniFileTest, DoubledSeparatorIsAccepted) {
    // A write through a path containing '//' must reach the same file that the plain path reads.
    TIniFile ini(FDir + "//setup.ini");
    ini.WriteInteger("zvuk", "a", 42);
    EXPECT_EQ(TIniFile(FPath).ReadInteger("zvuk", "a", 0), 42);
}

// Each case locks the file or the folder, then writes as an unprivileged user. The message must be
// exactly 'Unable to write to ' plus the path, and reads must still work. After the modes are
// restored, the bytes and the listing must be unchanged.
TEST_F(IniFileTest, RefusedWriteRaisesUnableToWriteAndKeepsTheFile) {
    const std::string old = "[top]\r\na=100\r\n";
    const struct {
        const char* name;
        std::function<void()> lock;
    } cases[] = {
        {"read-only file", [&] { ::chmod(FPath.c_str(), 0444); }},
        {"read-only folder", [&] { ::chmod(FDir.c_str(), 0555); }},
    };
    for (const auto& c : cases) {
        Put(old);
        c.lock();
        {
            AsUnprivilegedUser user;
            TIniFile ini(FPath);
            try {
                ini.WriteInteger("left", "a", 150);
                ADD_FAILURE() << "no error for " << c.name;
            } catch (const EIniFileException& e) {
                EXPECT_EQ(std::string(e.what()), "Unable to write to " + FPath) << c.name;
            }
            EXPECT_EQ(ini.ReadInteger("top", "a", 0), 100) << c.name;
        }
        ::chmod(FDir.c_str(), 0777);
        ::chmod(FPath.c_str(), 0644);
        EXPECT_EQ(Bytes(), old) << c.name;
        EXPECT_EQ(Entries(), std::vector<std::string>{"setup.ini"}) << c.name;
    }
}

TEST_F(IniFileTest, FileThatIsADirectoryCannotBeWritten) {
    fs::create_directory(FPath);
    try {
        TIniFile(FPath).WriteInteger("top", "a", 1);
        ADD_FAILURE() << "wrote over a directory";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + FPath);
    }
    // The folder must still stand after the refused write.
    EXPECT_TRUE(fs::is_directory(FPath));
}

// A write cut short (a full disk) must leave the old settings complete.
TEST_F(IniFileTest, FailedWriteLeavesTheOldFileWhole) {
    const std::string old = "[top]\r\na=100\r\n[left]\r\na=150\r\n";
    Put(old);
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 1024 bytes is less than the 4000-byte value, so the new contents cannot be written whole.
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool thrown = false;
    try {
        TIniFile(FPath).WriteString("radio", "a", std::string(4000, '7'));
    } catch (const EIniFileException& e) {
        thrown = true;
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + FPath);
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(thrown);
    // The old bytes must be intact, and no partly written temporary may remain.
    EXPECT_EQ(Bytes(), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"setup.ini"});
}

} // namespace

namespace {

// Something that is not a settings file (a FIFO would block the start, a device never end, a
// huge file swallow memory) reads as missing and is never written over.
TEST_F(IniFileTest, FileThatIsNotASettingsFileReadsAsMissingAndIsNotWritten) {
    // One mebibyte of filler after a 12-byte head makes the file 1048588 bytes, just over the
    // limit.
    const std::string big = "[top]\r\na=7\r\n" + std::string(1024 * 1024, ';');
    const struct {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(FPath.c_str(), 0644), 0); },
         [&] {
             struct stat st {};
             // lstat inspects the path without opening it, because opening a FIFO could wait for a
             // writer.
             return ::lstat(FPath.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"device", [&] { fs::create_symlink("/dev/zero", FPath); },
         [&] { return fs::is_symlink(FPath) && fs::read_symlink(FPath) == "/dev/zero"; }},
        {"larger than 1 MiB", [&] { Put(big); }, [&] { return Bytes() == big; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        TIniFile ini(FPath);
        EXPECT_EQ(ini.ReadInteger("top", "a", 100), 100);
        EXPECT_FALSE(ini.SectionExists("top"));
        try {
            ini.WriteInteger("top", "a", 5);
            ADD_FAILURE() << "wrote over it";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + FPath);
        }
        EXPECT_TRUE(c.unchanged());
        // The listing must hold only the original path, with no temporary left by the refused
        // write.
        EXPECT_EQ(Entries(), std::vector<std::string>{"setup.ini"});
        // Cleared so that the next case can create its own kind of file at the path.
        fs::remove(FPath);
    }
}

TEST_F(IniFileTest, FileOfExactlyOneMebibyteIsStillRead) {
    const std::string head = "[top]\r\na=7\r\n";
    // The filler makes the file exactly 1048576 bytes, right at the limit, which must still be
    // read.
    Put(head + std::string(1024 * 1024 - head.size(), ';'));
    TIniFile ini(FPath);
    EXPECT_EQ(ini.ReadInteger("top", "a", 100), 7);
    // 7 and 8 are both one digit, so the rewritten file is again exactly at the limit, and reading
    // it back shows it was still accepted.
    ini.WriteInteger("top", "a", 8); // the same size again
    EXPECT_EQ(ini.ReadInteger("top", "a", 0), 8);
}

} // namespace
