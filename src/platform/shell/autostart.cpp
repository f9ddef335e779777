/*
 * Writes and removes the user's XDG autostart entry. RegisterAutostart builds the entry text with
 * DesktopEntryText, which quotes the executable with QuoteExecArgument and then escapes every
 * value with EscapeEntryValue. The file name comes from AutostartFile, which resolves the folder
 * through AutostartDir, and RemoveAutostart uses that same path.
 */
#include "platform/shell/autostart.h"

#include "platform/shell/home_dir.h"

#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/core/files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace shell {

namespace {

// Characters that force the Exec argument into double quotes.
bool NeedsQuotes(char c) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#`";
    return reserved.find(c) != std::string_view::npos;
}

} // namespace

std::string AutostartDir() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base-directory rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string base =
        config && config[0] == '/' ? std::string(config) : vcl::JoinPath(HomeDir(), ".config");
    return vcl::JoinPath(base, "autostart");
}

std::string AutostartFile(const std::string& name) {
    return vcl::JoinPath(AutostartDir(), name + ".desktop");
}

// Examples: "/opt/my app/radio" becomes "\"/opt/my app/radio\"", and "/opt/radio%1" stays unquoted
// as "/opt/radio%%1". An empty argument comes out as a pair of quotes, so it stays a separate
// argument.
std::string QuoteExecArgument(const std::string& argument) {
    bool quote = argument.empty();
    for (char c : argument)
        quote = quote || NeedsQuotes(c);
    std::string out;
    if (quote)
        out += '"';
    for (char c : argument) {
        // '%' is doubled whether or not the argument is quoted.
        if (c == '%')
            out += "%%";
        else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += std::string{'\\', c};
        else
            out += c;
    }
    if (quote)
        out += '"';
    return out;
}

std::string EscapeEntryValue(const std::string& value) {
    std::string out;
    // Examples: " a" becomes "\sa", while "a b" keeps its inner space.
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case ' ':
            // Spaces after the "=" would be taken for padding.
            out += i == 0 ? "\\s" : " ";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Worked example: an Executable of "/a b\c" is quoted to "/a b\\c" and then escaped again, so it
// is written as "/a b\\\\c".
std::string DesktopEntryText(const AutostartEntry& entry) {
    // The quoting of Exec comes first, the string escapes of the file format on top of it.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           EscapeEntryValue(entry.DisplayName) +
           "\n"
           "Exec=" +
           EscapeEntryValue(QuoteExecArgument(entry.Executable)) +
           "\n"
           "Path=" +
           EscapeEntryValue(entry.WorkingDir) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void RegisterAutostart(const AutostartEntry& entry) {
    std::error_code ec;
    const std::string dir = AutostartDir();
    std::filesystem::create_directories(dir, ec);
    // The file is written only after the folder exists, and a failure in either step ends in the
    // same exception.
    if (ec || vcl::WriteFileAtomically(AutostartFile(entry.Name), DesktopEntryText(entry)))
        throw vcl::ERegistryException::FailedToSetData(entry.Name);
}

bool RemoveAutostart(const std::string& name) {
    // errno is read only when unlink failed, because of the short-circuit; ENOENT means there was
    // nothing to remove.
    return ::unlink(AutostartFile(name).c_str()) == 0 || errno == ENOENT;
}

} // namespace shell
