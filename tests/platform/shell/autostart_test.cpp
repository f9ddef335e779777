// Start at log-on: the XDG autostart entry, its folder, its Exec quoting (checked by the
// desktop's own validator), and register and remove touching nothing else.
#include "platform/shell/autostart.h"

#include "platform/vcl/core/exceptions.h"

#include <gtest/gtest.h>

#include "support/unprivileged_user.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A private HOME and XDG_CONFIG_HOME for the test, both restored afterwards.
class AutostartTest : public ::testing::Test {
protected:
    // The constructor makes a unique temporary folder and points HOME and XDG_CONFIG_HOME at two
    // subfolders of it that do not exist yet, so every path the code under test derives from them
    // lands inside it; any earlier values are kept in FSaved for the destructor.
    AutostartTest() {
        // mkdtemp replaces the trailing XXXXXX in place, so the pattern has to be a writable
        // buffer, which data() on a non-const string gives.
        std::string pattern = (fs::temp_directory_path() / "orvanta-autostart-XXXXXX").string();
        // A constructor cannot use ASSERT, so a failed mkdtemp, which returns null, is turned into
        // an exception that fails the test.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // mkdtemp creates the folder with mode 0700; it is then opened to everyone so that a
        // different user in the permission test can still reach the paths below it.
        FDir = pattern;
        ::chmod(FDir.c_str(), 0777);
        // Only variables that were set are saved, so one that was unset before the test stays
        // unset once the destructor has run.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            if (const char* value = std::getenv(name))
                FSaved.emplace_back(name, value);
        ::setenv("HOME", (FDir / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (FDir / "config").c_str(), 1);
    }
    // Both variables are unset first and the saved ones are then put back, which restores the
    // earlier state exactly, including a variable that was absent.
    ~AutostartTest() override {
        ::unsetenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        for (const auto& [name, value] : FSaved)
            ::setenv(name.c_str(), value.c_str(), 1);
        // The permissions are reset before removal because the failure test can leave folders at
        // 0555, where remove_all could not delete their entries; the error_code overloads keep the
        // destructor from throwing.
        std::error_code ec;
        fs::permissions(FDir, fs::perms::all, ec);
        fs::remove_all(FDir, ec);
    }

    // Reads the whole file as raw bytes with no newline translation; a file that cannot be opened
    // reads as an empty string.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // What desktop-file-validate prints about the file (empty: nothing to say).
    static std::string Validate(const fs::path& file) {
        // stderr is folded into stdout, so any message the validator prints counts against the
        // file.
        const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
        // pclose as the deleter closes the pipe on every return path, including the early one.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        if (!pipe)
            return "could not run desktop-file-validate";
        std::string out;
        std::array<char, 256> buf{};
        // fgets takes at most 255 characters per call, so a longer line arrives in pieces that are
        // appended in order.
        while (std::fgets(buf.data(), buf.size(), pipe.get()))
            out += buf.data();
        return out;
    }

    // Only the executable varies between tests; "Radio" names the file Radio.desktop and the last
    // field ends up as the Path= line, the data folder.
    shell::AutostartEntry Entry(const std::string& exe = "/usr/bin/orvanta") const {
        return {"Radio", "Orvanta", exe, (FDir / "data").string()};
    }

    // Root of the private tree that holds home, config and data for one test.
    fs::path FDir;
    std::vector<std::pair<std::string, std::string>> FSaved;
};

// An absolute XDG_CONFIG_HOME gives $XDG_CONFIG_HOME/autostart, while an empty or relative value,
// or none at all, falls back to $HOME/.config/autostart, as the XDG base directory rules require.
TEST_F(AutostartTest, FolderFollowsTheBaseDirectoryRules) {
    EXPECT_EQ(shell::AutostartDir(), (FDir / "config" / "autostart").string());
    EXPECT_EQ(shell::AutostartFile("Radio"),
              (FDir / "config" / "autostart" / "Radio.desktop").string());
    for (const char* unusable : {"", "relative/config"}) {
        SCOPED_TRACE(unusable);
        ::setenv("XDG_CONFIG_HOME", unusable, 1);
        EXPECT_EQ(shell::AutostartDir(), (FDir / "home" / ".config" / "autostart").string());
    }
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(shell::AutostartDir(), (FDir / "home" / ".config" / "autostart").string());
}

TEST_F(AutostartTest, ExecArgumentIsQuotedOnlyWhenItMustBe) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/orvanta", "/usr/bin/orvanta"},
        {"/opt/My Radio/orvanta", "\"/opt/My Radio/orvanta\""},
        {"/opt/a\"b/orvanta", "\"/opt/a\\\"b/orvanta\""},
        {"/opt/$HOME/orvanta", "\"/opt/\\$HOME/orvanta\""},
        {"/opt/a`b/orvanta", "\"/opt/a\\`b/orvanta\""},
        {"/opt/a\\b/orvanta", "\"/opt/a\\\\b/orvanta\""},
        {"/opt/it's/orvanta", "\"/opt/it's/orvanta\""},
        {"/opt/100%/orvanta", "/opt/100%%/orvanta"},
        {"/opt/~me/orvanta", "\"/opt/~me/orvanta\""},
        {"/opt/Радио/orvanta", "/opt/Радио/orvanta"},
    };
    // For /opt/a\b/x the quoting gives "/opt/a\\b/x" with two backslashes, and the entry escape
    // turns each of those into two, leaving four.
    for (const auto& c : cases)
        EXPECT_EQ(shell::QuoteExecArgument(c.path), c.exec) << c.path;
    // The file format's own escapes come on top: a backslash is written twice again.
    EXPECT_EQ(shell::EscapeEntryValue(shell::QuoteExecArgument("/opt/a\\b/x")),
              "\"/opt/a\\\\\\\\b/x\"");
}

TEST_F(AutostartTest, WrittenEntryIsValidAndStartsThisProgramInItsFolder) {
    // Each path overwrites the same Radio.desktop in turn; the last one holds a semicolon and a
    // command, which must stay inside a single quoted argument.
    for (const char* exe : {"/usr/bin/orvanta", "/opt/My Radio/orvanta", "/opt/a\"b$c`d\\e/orvanta",
                            "/opt/100% Радио/orvanta", "/opt/it's; rm -rf ~/orvanta"}) {
        SCOPED_TRACE(exe);
        shell::RegisterAutostart(Entry(exe));
        const fs::path file = FDir / "config" / "autostart" / "Radio.desktop";
        // ASSERT ends the whole test here, since validating or reading a file that was never
        // written would only add noise.
        ASSERT_TRUE(fs::is_regular_file(file));
        // The validator runs on the real file, so the quoting is checked by the desktop's own
        // rules, not only by the strings expected here.
        EXPECT_EQ(Validate(file), "");
        const std::string text = Read(file);
        // rfind starting at position 0 can only match at the very start, so this checks that the
        // group header is the first line.
        EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
        // Surrounding each key with newlines makes the search match whole lines only, never a key
        // that merely ends with the same text.
        EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
        EXPECT_NE(
            text.find("\nExec=" + shell::EscapeEntryValue(shell::QuoteExecArgument(exe)) + "\n"),
            std::string::npos);
        EXPECT_NE(text.find("\nPath=" + (FDir / "data").string() + "\n"), std::string::npos);
    }
    // Written whole: only the entry is in the folder.
    std::vector<std::string> names;
    // Five registrations in a row must leave a single name, so none of them leaves a temporary or
    // second file behind.
    for (const auto& e : fs::directory_iterator(FDir / "config" / "autostart"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Radio.desktop"});
}

TEST_F(AutostartTest, RemovingTouchesNoOtherEntryAndAMissingEntryIsNoError) {
    const fs::path dir = FDir / "config" / "autostart";
    // An unrelated entry is planted first, so removal can be shown to leave it alone.
    fs::create_directories(dir);
    std::ofstream(dir / "other.desktop") << "[Desktop Entry]\nType=Application\nName=x\nExec=x\n";
    // Removing an entry that was never written reports success.
    EXPECT_TRUE(shell::RemoveAutostart("Radio")); // nothing there yet
    shell::RegisterAutostart(Entry());
    EXPECT_TRUE(fs::exists(dir / "Radio.desktop"));
    EXPECT_TRUE(shell::RemoveAutostart("Radio"));
    EXPECT_FALSE(fs::exists(dir / "Radio.desktop"));
    EXPECT_TRUE(fs::exists(dir / "other.desktop"));
    // Removing a second time is just as successful, so the call can be repeated freely.
    EXPECT_TRUE(shell::RemoveAutostart("Radio"));
}

// Three ways the folder cannot be created or written; each must surface as ERegistryException with
// exactly this message and leave no entry behind.
TEST_F(AutostartTest, FolderThatCannotBeMadeOrWrittenFailsToSetData) {
    const struct {
        const char* label;
        std::function<void(const fs::path&)> arrange;
    } cases[] = {
        {"config is a file", [](const fs::path& d) { std::ofstream(d / "config") << "x"; }},
        {"autostart folder read-only",
         [](const fs::path& d) {
             // The autostart folder exists but cannot take a new file.
             fs::create_directories(d / "config" / "autostart");
             ::chmod((d / "config" / "autostart").c_str(), 0555);
         }},
        {"config folder read-only",
         [](const fs::path& d) {
             // The config folder exists, but no autostart folder can be created inside it.
             fs::create_directories(d / "config");
             ::chmod((d / "config").c_str(), 0555);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts with no config folder; the permission reset at the end of the previous
        // pass is what lets remove_all clear it.
        fs::remove_all(FDir / "config");
        c.arrange(FDir);
        {
            // Only the register call runs inside this scope; the checks and the permission reset
            // below run after it ends.
            orvanta::test::AsUnprivilegedUser user;
            try {
                shell::RegisterAutostart(Entry());
                // Reached only when nothing was thrown; an exception of any other type escapes and
                // fails the test.
                ADD_FAILURE() << "no error";
            } catch (const vcl::ERegistryException& e) {
                EXPECT_EQ(std::string(e.what()), "Failed to set data for 'Radio'");
            }
        }
        EXPECT_FALSE(fs::exists(FDir / "config" / "autostart" / "Radio.desktop"));
        std::error_code ec;
        // The error_code overloads ignore paths that do not exist, such as the autostart folder in
        // the case where config is a plain file.
        fs::permissions(FDir / "config", fs::perms::all, ec);
        fs::permissions(FDir / "config" / "autostart", fs::perms::all, ec);
    }
}

} // namespace
