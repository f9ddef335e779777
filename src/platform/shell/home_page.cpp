#include "platform/shell/home_page.h"

#include <filesystem>

namespace shell {

// An empty configured string counts as none. Empty entries, folders and paths that cannot be
// checked are skipped; ec keeps errors from throwing.
std::string PageToOpen(const std::string& configured, const std::vector<std::string>& localFiles) {
    if (!configured.empty())
        return configured;
    for (const std::string& file : localFiles) {
        std::error_code ec;
        if (!file.empty() && std::filesystem::is_regular_file(file, ec))
            return std::filesystem::absolute(file, ec).string();
    }
    return {};
}

} // namespace shell
