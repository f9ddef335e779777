/*
 * Tests PageToOpen: a configured page is returned as it is; otherwise it is the first candidate
 * that exists as a regular file, and an empty string when none does.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/shell/home_page.h"

namespace {

namespace fs = std::filesystem;

TEST(HomePage, ConfiguredPageElseTheFirstReadmeThatExists) {
    // Only source.md exists at first; installed.md is created near the end and missing.md never
    // is.
    std::string pattern = (fs::temp_directory_path() / "orvanta_page_XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    const std::string installed = (dir / "installed.md").string();
    const std::string source = (dir / "source.md").string();
    const std::string missing = (dir / "missing.md").string();
    std::ofstream(source) << "# readme\n";
    // The configured page wins even though installed.md does not exist yet, so candidates are not
    // looked at when a page is set.
    const struct {
        std::string configured;
        std::vector<std::string> files;
        std::string expected;
    } cases[] = {
        {"https://radio.example/", {installed, source}, "https://radio.example/"},
        {"", {missing, source}, source},
        {"", {installed, source}, source}, // not installed yet
        {"", {missing}, ""},               // nothing that exists: nothing is opened
        {"", {dir.string()}, ""},          // a directory is no page
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::PageToOpen(c.configured, c.files), c.expected);
    // Once installed.md exists it wins over source.md, which shows that list order, not file name,
    // decides.
    std::ofstream(installed) << "# installed\n";
    EXPECT_EQ(shell::PageToOpen("", {installed, source}), installed);
    fs::remove_all(dir);
}

} // namespace
