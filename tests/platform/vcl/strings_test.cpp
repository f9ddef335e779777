/*
 * Tests for TStrings: how SetText cuts text into lines, how Text joins items with CRLF, the
 * out-of-range errors that carry the index, the revision counter, OnChange notifications with
 * update batching, and loading and saving files. The file tests run in a TempDir whose contents
 * are deleted with it. They compare the bytes on disk and also the folder's entries, so a save
 * must leave no extra file behind. Some tests switch to an unprivileged user through
 * AsUnprivilegedUser so that permission bits really stop them, and the failed-save tests require
 * the old file to stay byte for byte.
 */
#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/core/files.h"
#include "platform/vcl/core/strings.h"

#include <gtest/gtest.h>

#include "support/unprivileged_user.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vcl;
namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must end in exactly six X
        // and be passed as a writable buffer, which pattern.data() gives.
        std::string pattern = (fs::temp_directory_path() / "orvanta-strings-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
        ::chmod(FPath.c_str(), 0777); // reachable by the unprivileged user some tests switch to
    }
    ~TempDir() {
        std::error_code ec;
        // Tests chmod the folder to 0555 or files to 0444, which could make remove_all fail, so
        // all permission bits are restored first; both calls report into ec so cleanup never
        // throws from a destructor.
        fs::permissions(FPath, fs::perms::all, ec);
        fs::remove_all(FPath, ec);
    }
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }
    // Every entry name in the folder, to catch temporary files left behind.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        // directory_iterator gives no fixed order, so the names are sorted before being compared
        // with a sorted expected list.
        for (const auto& e : fs::directory_iterator(FPath))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string FPath;
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Binary mode keeps CR bytes as they are; a missing file leaves the stream failed and yields
    // an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

using orvanta::test::AsUnprivilegedUser;

// Copies the items through TStrings iterators so whole lists can be compared with EXPECT_EQ.
std::vector<std::string> Items(const TStrings& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

TStrings ListOf(std::initializer_list<std::string> items) {
    TStrings list;
    for (const auto& s : items)
        list.Add(s);
    return list;
}

// name becomes the gtest instance name, so it may hold only letters, digits and underscores.
struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> items;
};

class SetTextCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SetTextCases, CutsLinesAsTheListFilesAreRead) {
    TStrings list;
    // An item added first shows that SetText replaces the contents instead of appending.
    list.Add("previous contents");
    list.SetText(GetParam().text);
    EXPECT_EQ(Items(list), GetParam().items);
}

using namespace std::string_literals;

// In "a\n\rb", LF followed by CR counts as two line ends and gives an empty middle item, while CR
// LF together is one. The s suffix makes the literals std::string so the bytes after the NUL are
// kept; a plain char pointer would stop at the NUL and these cases would test nothing. A NUL ends
// the text, so "\0a\r\n" gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Strings, SetTextCases,
    ::testing::Values(SplitCase{"CrLf", "a\r\nb\r\nc\r\n", {"a", "b", "c"}},
                      SplitCase{"LoneLf", "a\nb\nc\n", {"a", "b", "c"}},
                      SplitCase{"LoneCr", "a\rb\rc\r", {"a", "b", "c"}},
                      SplitCase{"LastLineWithoutEnd", "a\r\nb", {"a", "b"}},
                      SplitCase{"SingleLineWithoutEnd", "only", {"only"}},
                      SplitCase{"EmptyText", "", {}}, SplitCase{"JustALineEnd", "\r\n", {""}},
                      SplitCase{"EmptyLineBetween", "a\r\n\r\nb\r\n", {"a", "", "b"}},
                      SplitCase{"LfThenCrIsTwoLineEnds", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
                      SplitCase{"TrailingEmptyLine", "a\n\n", {"a", ""}},
                      SplitCase{"Mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                      SplitCase{"NulEndsText", "a\r\nb\0c\r\nd"s, {"a", "b"}},
                      SplitCase{"NulFirst", "\0a\r\n"s, {}},
                      SplitCase{"BytesKept",
                                "\xcf\xf0\xe8\xe2\xe5\xf2\r\n\xff\x80 \t=",
                                {"\xcf\xf0\xe8\xe2\xe5\xf2", "\xff\x80 \t="}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Strings, TextEndsEveryItemWithCrLf) {
    // Every item gets CRLF, the last and empty ones too: an empty list gives "" and a single empty
    // item gives "\r\n".
    EXPECT_EQ(ListOf({"a", "", "b"}).Text(), "a\r\n\r\nb\r\n");
    EXPECT_EQ(ListOf({}).Text(), "");
    EXPECT_EQ(ListOf({""}).Text(), "\r\n");
}

TEST(Strings, IndexOutsideTheListThrowsWithTheIndex) {
    TStrings list = ListOf({"a", "b"});
    struct Case {
        std::function<void()> op;
        const char* message;
    };
    // Each op captures list by reference and runs against the same two items. Insert(3) fails
    // while Insert at Count is allowed (see EditingKeepsOrder), so 3 is the first bad index for
    // Insert and 2 for the others.
    const Case cases[] = {
        {[&] { list.Strings(-1); }, "List index out of bounds (-1)"},
        {[&] { list.Strings(2); }, "List index out of bounds (2)"},
        {[&] { list[5]; }, "List index out of bounds (5)"},
        {[&] { list.Delete(2); }, "List index out of bounds (2)"},
        {[&] { list.Delete(-1); }, "List index out of bounds (-1)"},
        {[&] { list.Insert(3, "x"); }, "List index out of bounds (3)"},
        {[&] { list.Put(2, "x"); }, "List index out of bounds (2)"},
    };
    for (const auto& c : cases) {
        try {
            c.op();
            // Reached only when op returned without throwing.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EListError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Failed operations leave the list as it was.
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b"}));
}

// A timer reads the revision to skip work while the list stays as it was: every edit must move
// it, and reading must not.
TEST(Strings, EveryEditMovesTheRevisionAndReadingDoesNot) {
    TStrings list;
    list.Add("a");
    // The order matters: Assign empties the list, the batched Add puts an item back, and Clear
    // then has something to remove, so every edit really changes the list.
    const std::vector<std::pair<const char*, std::function<void(TStrings&)>>> edits = {
        {"Add", [](TStrings& l) { l.Add("b"); }},
        {"Insert", [](TStrings& l) { l.Insert(0, "c"); }},
        {"Put", [](TStrings& l) { l.Put(0, "d"); }},
        {"Delete", [](TStrings& l) { l.Delete(0); }},
        {"SetText", [](TStrings& l) { l.SetText("x\r\ny\r\n"); }},
        {"Assign", [](TStrings& l) { l.Assign(TStrings()); }},
        {"Add in an update",
         [](TStrings& l) {
             l.BeginUpdate();
             l.Add("e");
             l.EndUpdate();
         }},
        {"Clear", [](TStrings& l) { l.Clear(); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        // before is read afresh each round, and EXPECT_NE only asks that the value changes, not by
        // how much.
        const unsigned long before = list.Revision();
        (void)list.Text();
        (void)list.IndexOf("a");
        EXPECT_EQ(list.Revision(), before);
        edit(list);
        EXPECT_NE(list.Revision(), before);
    }
}

TEST(Strings, EditingKeepsOrder) {
    TStrings list;
    // Add returns the index of the new item.
    EXPECT_EQ(list.Add("b"), 0);
    EXPECT_EQ(list.Add("d"), 1);
    list.Insert(0, "a");
    list.Insert(2, "c");
    // Insert at index Count, here 4, appends.
    list.Insert(4, "e");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    list.Delete(2);
    list.Put(0, "A");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"A", "b", "d", "e"}));
    EXPECT_EQ(list.IndexOf("d"), 2);
    // IndexOf compares with case: "D" is not found.
    EXPECT_EQ(list.IndexOf("D"), -1);
    TStrings copy;
    copy.Assign(list);
    EXPECT_EQ(Items(copy), Items(list));
    // The copy made by Assign is unaffected by clearing the original.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(copy.Count(), 4);
}

TEST(Strings, OnChangeRunsAfterEveryChange) {
    TStrings list;
    std::vector<int> counts;
    list.OnChange = [&](TStrings* sender) { counts.push_back(sender->Count()); };
    list.Add("a");
    list.Add("b");
    list.Insert(0, "c");
    list.Put(0, "d");
    list.Delete(0);
    list.SetText("x\r\ny\r\nz");
    list.Assign(ListOf({"q"}));
    list.Clear();
    list.Clear(); // nothing left to change
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 3, 2, 3, 1, 0}));

    counts.clear();
    list.BeginUpdate();
    list.Add("a");
    list.Add("b");
    EXPECT_TRUE(counts.empty());
    // Changes made between BeginUpdate and EndUpdate are reported once, at EndUpdate, with the
    // final count 2.
    list.EndUpdate();
    EXPECT_EQ(counts, (std::vector<int>{2}));

    TStrings copy = list;
    copy.Add("c"); // a copy does not take over the handler
    EXPECT_EQ(counts.size(), 1u);
}

TEST(StringsFile, Windows1251NamesSurviveLoadAndSaveByteForByte) {
    TempDir dir;
    std::string bytes;
    // Byte 0 is left out because a NUL ends the text, and CR and LF because they would split the
    // line.
    for (int c = 1; c < 256; ++c)
        if (c != '\r' && c != '\n')
            bytes += static_cast<char>(c);
    const std::string original = "\xd0\xe0\xe4\xe8\xee \xd0\xee\xf1\xf1\xe8\xe8\r\n" + bytes +
                                 "\r\n\r\nhttp://127.0.0.1/stream\r\n";
    WriteBytes(dir.File("names.txt"), original);
    TStrings list;
    list.LoadFromFile(dir.File("names.txt"));
    // Four items: the first line, the byte line, the empty line and the URL line.
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list[1], bytes);
    list.SaveToFile(dir.File("copy.txt"));
    // The original ends in CRLF, so saving with CRLF after every item reproduces it exactly.
    EXPECT_EQ(ReadBytes(dir.File("copy.txt")), original);
}

TEST(StringsFile, SaveEndsTheLastLineAndAnEmptyListIsZeroBytes) {
    TempDir dir;
    WriteBytes(dir.File("names.txt"), "one\ntwo\rthree");
    TStrings list;
    list.LoadFromFile(dir.File("names.txt"));
    list.SaveToFile(dir.File("names.txt"));
    // Lone LF and CR come back as CRLF, and the last line, which had no end, gets one.
    EXPECT_EQ(ReadBytes(dir.File("names.txt")), "one\r\ntwo\r\nthree\r\n");

    TStrings empty;
    empty.SaveToFile(dir.File("names.txt"));
    EXPECT_TRUE(fs::exists(dir.File("names.txt")));
    EXPECT_EQ(fs::file_size(dir.File("names.txt")), 0u);
    // Only names.txt is in the folder after the save.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"names.txt"}));
}

TEST(StringsFile, DoubledSeparatorIsAccepted) {
    TempDir dir;
    const std::string path = dir.Path() + "//sait.txt";
    ListOf({"http://127.0.0.1:8000/a"}).SaveToFile(path);
    TStrings list;
    list.LoadFromFile(path);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"http://127.0.0.1:8000/a"}));
}

TEST(StringsFile, TenThousandStations) {
    TempDir dir;
    TStrings list;
    for (int i = 0; i < 10000; ++i)
        list.Add("station " + std::to_string(i));
    list.SaveToFile(dir.File("names.txt"));
    TStrings loaded;
    loaded.LoadFromFile(dir.File("names.txt"));
    ASSERT_EQ(loaded.Count(), 10000);
    EXPECT_EQ(loaded[9999], "station 9999");
}

TEST(StringsFile, UnreadableFileRaisesFileOpenErrorAndKeepsTheItems) {
    TempDir dir;
    // A folder named names.txt makes opening it fail with EISDIR.
    fs::create_directory(dir.File("names.txt"));
    const struct {
        std::string path;
        int error;
    } cases[] = {{dir.File("missing.txt"), ENOENT}, {dir.File("names.txt"), EISDIR}};
    for (const auto& c : cases) {
        TStrings list = ListOf({"kept"});
        try {
            list.LoadFromFile(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + c.path + "\". " + std::strerror(c.error));
        }
        // A failed load leaves the earlier items in place.
        EXPECT_EQ(Items(list), (std::vector<std::string>{"kept"}));
    }
}

TEST(StringsFile, SaveIntoReadOnlyFolderRaisesFileCreateErrorAndKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("names.txt");
    WriteBytes(path, "old\r\n");
    ::chmod(dir.Path().c_str(), 0555);
    {
        AsUnprivilegedUser user;
        try {
            ListOf({"new"}).SaveToFile(path);
            ADD_FAILURE() << "saved into a read-only folder";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file \"" + path + "\". " + std::strerror(EACCES));
        }
    }
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"names.txt"}));
}

TEST(StringsFile, ReadOnlyFileIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.File("names.txt");
    WriteBytes(path, "old\r\n");
    ::chmod(path.c_str(), 0444);
    {
        AsUnprivilegedUser user;
        EXPECT_THROW(ListOf({"new"}).SaveToFile(path), EFCreateError);
    }
    EXPECT_EQ(ReadBytes(path), "old\r\n");
}

TEST(StringsFile, SaveOverADirectoryFails) {
    TempDir dir;
    fs::create_directory(dir.File("names.txt"));
    EXPECT_THROW(ListOf({"x"}).SaveToFile(dir.File("names.txt")), EFCreateError);
    // The directory is neither removed nor replaced.
    EXPECT_TRUE(fs::is_directory(dir.File("names.txt")));
}

// A write that stops half-way (a full disk) must leave the old list complete.
TEST(StringsFile, FailedWriteLeavesTheOldFileWhole) {
    TempDir dir;
    const std::string path = dir.File("names.txt");
    const std::string old = "station one\r\nstation two\r\n";
    WriteBytes(path, old);

    TStrings big;
    for (int i = 0; i < 1000; ++i)
        big.Add("a rather long station name number " + std::to_string(i));

    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, writing past the size limit makes write fail with EFBIG instead of
    // ending the process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Each name is about 37 to 39 bytes with CRLF, so a thousand of them come to roughly 38,000
    // bytes, far past this 4096-byte limit.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool thrown = false;
    try {
        big.SaveToFile(path);
    } catch (const EFCreateError& e) {
        thrown = true;
        EXPECT_NE(std::string(e.what()).find(std::strerror(EFBIG)), std::string::npos) << e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(thrown);
    EXPECT_EQ(ReadBytes(path), old);
    // No temporary file is left after the failed save.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"names.txt"}));
}

TEST(StringsFile, SaveKeepsTheFileMode) {
    TempDir dir;
    const std::string path = dir.File("names.txt");
    WriteBytes(path, "old\r\n");
    ::chmod(path.c_str(), 0640);
    ListOf({"new"}).SaveToFile(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared; the save must keep 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadBytes(path), "new\r\n");
}

} // namespace
