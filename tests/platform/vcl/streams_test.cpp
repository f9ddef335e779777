// File streams and the replacement of a pair of user's files through streams: the errors name
// the file and come before anything is written, an unfinished replacement leaves the old files
// byte for byte and no temporary file, and the pair lands together or not at all.
#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/core/files.h"
#include "platform/vcl/core/replacement_stream.h"
#include "platform/vcl/core/streams.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/unprivileged_user.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace vcl;
using orvanta::test::AsUnprivilegedUser;
using orvanta::test::TempDir;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Failures come out as exceptions from WriteBuffer, which the /dev/full test and the late-write
// test both expect.
void Put(TStream& stream, const std::string& bytes) {
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

mode_t ModeOf(const std::string& path) {
    // If stat fails, st stays zero-initialised and the result is 0.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file-type bits and keeps the permission bits together with setuid, setgid
    // and the sticky bit, so 0640 compares directly.
    return st.st_mode & 07777;
}

TEST(FileStream, CreateWritesAndOpenReadsBack) {
    TempDir dir;
    // The old content is longer than the new one, so fmCreate must truncate; the file must end up
    // exactly 7 bytes long.
    dir.Write("names.txt", "a much longer old content");
    {
        TFileStream out(dir.File("names.txt"), fmCreate);
        Put(out, "\xd0\xe0\xe4\xe8\xee\r\n");
        // Five bytes plus CR and LF make 7.
        EXPECT_EQ(out.Size(), 7);
    }
    EXPECT_EQ(dir.Read("names.txt"), "\xd0\xe0\xe4\xe8\xee\r\n");
    TFileStream in(dir.File("names.txt"), fmOpenRead);
    char buf[16] = {};
    // Read returns the count actually read, 7 of the 16 requested, without raising at end of file.
    EXPECT_EQ(in.Read(buf, sizeof buf), 7);
    EXPECT_EQ(std::string(buf, 7), "\xd0\xe0\xe4\xe8\xee\r\n");
}

TEST(FileStream, OpenFailuresNameTheFileWithTheSystemsReason) {
    TempDir dir;
    fs::create_directory(dir.File("folder"));
    // Opening for fmCreate fails with EFCreateError and opening for reading fails with
    // EFOpenError. Both messages quote the path and then append the system's strerror text.
    const struct {
        std::string path;
        unsigned mode;
        bool create;
        int error;
    } cases[] = {
        {dir.File("missing/names.txt"), fmCreate, true, ENOENT},
        {dir.File("folder"), fmCreate, true, EISDIR},
        {dir.File("absent.txt"), fmOpenRead, false, ENOENT},
        {dir.File("folder"), fmOpenRead, false, EISDIR},
    };
    // If a case throws the other exception type, the create flag check marks it. An exception of
    // any third type escapes and fails the test.
    for (const auto& c : cases) {
        try {
            TFileStream stream(c.path, c.mode);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(c.create) << c.path;
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file \"" + c.path + "\". " + std::strerror(c.error));
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.create) << c.path;
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + c.path + "\". " + std::strerror(c.error));
        }
    }
}

TEST(FileStream, FullDiskIsAWriteErrorNamingTheFile) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // /dev/full accepts an open for writing, but every write to it fails with ENOSPC; the test is
    // skipped where the device is absent.
    TFileStream out("/dev/full", fmOpenWrite);
    try {
        Put(out, "x");
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("Cannot write to file \"/dev/full\". ") + std::strerror(ENOSPC));
    }
}

TEST(ReplacementFilePair, OldFilesStayUntilCommitThenTakeTheNewBytes) {
    TempDir dir;
    dir.Write("names.txt", "old\r\n");
    dir.Write("sait.txt", "http://old/\r\n");
    ::chmod(dir.File("names.txt").c_str(), 0640);
    TReplacementFilePair pair(dir.File("names.txt"), dir.File("sait.txt"));
    // Open(0) returns a stream on a temporary file beside names.txt. The real file keeps its bytes
    // until Commit.
    TStream& names = pair.Open(0);
    Put(names, "new\r\n");
    EXPECT_EQ(dir.Read("names.txt"), "old\r\n");
    // The temporary file lies beside its file, named so that the start knows it as ours.
    const Names entries = dir.Entries();
    // Three entries: the two original files plus one temporary file for names.txt; sait.txt has
    // not been opened yet.
    ASSERT_EQ(entries.size(), 3u);
    for (const std::string& name : entries)
        if (name != "names.txt" && name != "sait.txt") {
            EXPECT_TRUE(IsTemporaryFor(name, {"names.txt"})) << name;
        }
    Put(pair.Open(1), "http://new/\r\n");
    EXPECT_EQ(dir.Read("sait.txt"), "http://old/\r\n");
    // Commit moves both temporary files over their targets; before this point each target read
    // back its old content.
    pair.Commit();
    EXPECT_EQ(dir.Read("names.txt"), "new\r\n");
    EXPECT_EQ(dir.Read("sait.txt"), "http://new/\r\n");
    EXPECT_EQ(ModeOf(dir.File("names.txt")), 0640u); // the user's mode is kept
    EXPECT_EQ(dir.Entries(), (Names{"names.txt", "sait.txt"}));
    // The descriptor is gone with the commit: nothing more reaches any file.
    EXPECT_THROW(Put(names, "late"), EWriteError);
    EXPECT_EQ(dir.Read("names.txt"), "new\r\n");
}

TEST(ReplacementFilePair, UncommittedOrDiscardedLeavesTheOldFilesAndNoTemporary) {
    TempDir dir;
    dir.Write("names.txt", "old\r\n");
    {
        // The pair is destroyed without Commit. Its destructor removes both temporary files, and
        // sait.txt, which never existed, is not created.
        TReplacementFilePair pair(dir.File("names.txt"), dir.File("sait.txt"));
        Put(pair.Open(0), "new names\r\n");
        Put(pair.Open(1), "half of the new");
    }
    EXPECT_EQ(dir.Read("names.txt"), "old\r\n");
    EXPECT_EQ(dir.Entries(), Names{"names.txt"});
    {
        TReplacementFilePair pair(dir.File("names.txt"), dir.File("sait.txt"));
        Put(pair.Open(0), "x");
        Put(pair.Open(1), "y");
        // Discard removes the temporary files at once, and a Commit afterwards has nothing to
        // move, so it raises EFCreateError.
        pair.Discard();
        EXPECT_EQ(dir.Entries(), Names{"names.txt"});
        EXPECT_THROW(pair.Commit(), EFCreateError);
    }
    EXPECT_EQ(dir.Entries(), Names{"names.txt"});
    // Only one of the two ever opened: nothing to put in place.
    {
        TReplacementFilePair pair(dir.File("names.txt"), dir.File("sait.txt"));
        Put(pair.Open(0), "x");
        // Committing with only file 0 opened raises, and names.txt keeps its old bytes.
        EXPECT_THROW(pair.Commit(), EFCreateError);
    }
    EXPECT_EQ(dir.Read("names.txt"), "old\r\n");
    EXPECT_EQ(dir.Entries(), Names{"names.txt"});
}

TEST(ReplacementFilePair, FilesThatMayNotBeReplacedFailAtOpeningWithTheFileCreateError) {
    TempDir dir;
    dir.Write("names.txt", "old\r\n");
    ::chmod(dir.File("names.txt").c_str(), 0666);
    fs::create_directory(dir.File("folder"));
    const std::string lockedDir = dir.File("locked");
    fs::create_directory(lockedDir);
    ::chmod(lockedDir.c_str(), 0777);
    std::ofstream(lockedDir + "/names.txt") << "kept\r\n";
    ::chmod((lockedDir + "/names.txt").c_str(), 0666); // the file itself is writable
    ::chmod(lockedDir.c_str(), 0555);
    const std::string readOnly = dir.File("readonly.txt");
    dir.Write("readonly.txt", "mine\r\n");
    ::chmod(readOnly.c_str(), 0444);

    const struct {
        std::string path;
        int error;
    } cases[] = {
        {lockedDir + "/names.txt", EACCES}, // a folder the user may not write
        {readOnly, EACCES},                 // a file the user made read-only
        {dir.File("folder"), EISDIR},
        {dir.File("missing/names.txt"), ENOENT},
    };
    {
        // Permission denials only hold for a user without root's override, hence the scope around
        // the cases.
        AsUnprivilegedUser user;
        for (const auto& c : cases) {
            // As either file of the pair; the other one, opened first, is dropped again.
            for (const int index : {0, 1}) {
                SCOPED_TRACE(c.path + " as file " + std::to_string(index));
                const std::string other = dir.File("names.txt");
                // The failing path takes position index, and the writable names.txt takes the
                // other position.
                TReplacementFilePair pair(index == 0 ? c.path : other, index == 0 ? other : c.path);
                if (index == 1)
                    Put(pair.Open(0), "new\r\n");
                try {
                    // The error comes at Open, before any byte is written and long before Commit.
                    pair.Open(index);
                    ADD_FAILURE() << "opened " << c.path;
                } catch (const EFCreateError& e) {
                    EXPECT_EQ(std::string(e.what()),
                              "Cannot create file \"" + c.path + "\". " + std::strerror(c.error));
                }
            }
        }
    }
    EXPECT_EQ(dir.Read("readonly.txt"), "mine\r\n");
    EXPECT_EQ(dir.Read("names.txt"), "old\r\n");
    ::chmod(lockedDir.c_str(), 0777);
    // The locked folder still holds only its original file; no temporary file was left in it.
    EXPECT_EQ(fs::directory_iterator(lockedDir)->path().filename(), "names.txt");
    // No temporary file remains beside the originals, and every original keeps its bytes.
    EXPECT_EQ(dir.Entries(), (Names{"folder", "locked", "names.txt", "readonly.txt"}));
}

TEST(ReplacementFilePair, ASymbolicLinkStaysAndItsTargetIsReplaced) {
    TempDir dir;
    dir.Write("real.txt", "old\r\n");
    fs::create_symlink(dir.File("real.txt"), dir.File("names.txt"));
    TReplacementFilePair pair(dir.File("names.txt"), dir.File("sait.txt"));
    Put(pair.Open(0), "new\r\n");
    Put(pair.Open(1), "http://new/\r\n");
    pair.Commit();
    // The link itself stays a link, and Commit writes the new bytes to its target real.txt.
    EXPECT_TRUE(fs::is_symlink(dir.File("names.txt")));
    EXPECT_EQ(dir.Read("real.txt"), "new\r\n");
    EXPECT_EQ(dir.Read("sait.txt"), "http://new/\r\n");
    EXPECT_EQ(dir.Entries(), (Names{"names.txt", "real.txt", "sait.txt"}));
}

TEST(ReplacementFilePair, CommitReplacesBothOrPutsTheFirstBack) {
    // Success: both files new, nothing else left.
    {
        TempDir dir;
        dir.Write("names.txt", "old names\r\n");
        TReplacementFilePair pair(dir.File("names.txt"), dir.File("sait.txt")); // no sait.txt yet
        Put(pair.Open(0), "new names\r\n");
        Put(pair.Open(1), "new sait\r\n");
        pair.Commit();
        EXPECT_EQ(dir.Read("names.txt"), "new names\r\n");
        EXPECT_EQ(dir.Read("sait.txt"), "new sait\r\n");
        EXPECT_EQ(dir.Entries(), (Names{"names.txt", "sait.txt"}));
    }
    // The second rename fails (its place became a folder after the stream opened): the first
    // file gets its old bytes back, whether it existed before or not.
    for (const bool firstExisted : {true, false}) {
        TempDir dir;
        if (firstExisted)
            dir.Write("names.txt", "old names\r\n");
        dir.Write("sait.txt", "old sait\r\n");
        TReplacementFilePair pair(dir.File("names.txt"), dir.File("sait.txt"));
        Put(pair.Open(0), "new names\r\n");
        Put(pair.Open(1), "new sait\r\n");
        // A folder holding a file now stands where sait.txt was, so moving the second temporary
        // file into place fails after the first has already been moved.
        fs::remove(dir.File("sait.txt"));
        fs::create_directory(dir.File("sait.txt"));
        std::ofstream(dir.File("sait.txt") + "/inside") << "x";
        // The failed second move surfaces as EFCreateError from Commit.
        EXPECT_THROW(pair.Commit(), EFCreateError);
        if (firstExisted) {
            EXPECT_EQ(dir.Read("names.txt"), "old names\r\n");
            EXPECT_EQ(dir.Entries(), (Names{"names.txt", "sait.txt"}));
        } else {
            // When names.txt did not exist before, putting it back means removing it, which leaves
            // only the folder.
            EXPECT_EQ(dir.Entries(), Names{"sait.txt"});
        }
    }
}

TEST(MemoryStream, WritesGrowAndSeeksMoveThePosition) {
    TMemoryStream stream;
    Put(stream, "abcdef");
    stream.SetPosition(2);
    // Writing at position 2 overwrites "cd" instead of inserting, and leaves the position just
    // after the written bytes.
    Put(stream, "XY");
    EXPECT_EQ(stream.DataString(), "abXYef");
    EXPECT_EQ(stream.Position(), 4);
    // Offset 0 from soEnd puts the position at the size, 6, so the next write appends.
    stream.Seek(0, soEnd);
    Put(stream, "!");
    EXPECT_EQ(stream.DataString(), "abXYef!");
    EXPECT_EQ(stream.Size(), 7);
    char buf[3] = {};
    stream.SetPosition(5);
    // Only 2 bytes remain after position 5 of 7, so Read returns 2 for the 3 asked; a short read
    // is not an error.
    EXPECT_EQ(stream.Read(buf, 3), 2);
    EXPECT_EQ(std::string(buf, 2), "f!");
}

} // namespace
