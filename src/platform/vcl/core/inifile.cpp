#include "platform/vcl/core/inifile.h"

#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/core/files.h"
#include "platform/vcl/core/inidocument.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace vcl {

namespace {

// A settings file is a few hundred bytes. Anything larger, or anything that is not a regular file
// (a FIFO would block the start, a device never end), is not ours: it reads as missing and is
// never written over.
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

// The file as it stands now; a missing or unreadable file reads as empty.
TIniDocument Load(const std::string& path) {
    std::string bytes;
    if (ReadWholeFile(path, bytes, kMaxSettingsBytes))
        bytes.clear();
    return TIniDocument(bytes);
}

std::int64_t Nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The identity of a settings file that can be read, or nothing (missing, not a regular file,
// too large: all of them read as empty).
std::optional<TIniFile::TFileIdentity> IdentityOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uintmax_t>(st.st_size) > kMaxSettingsBytes)
        return std::nullopt;
    return TIniFile::TFileIdentity{
        static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::int64_t>(st.st_size), Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool TryParseIniInteger(std::string_view text, int& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t n = 0;
        for (char c : text.substr(2)) {
            const int d = HexDigit(c);
            if (d < 0)
                return false;
            n = n * 16 + static_cast<std::uint64_t>(d);
            if (n > 0xFFFFFFFFu)
                return false;
        }
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
        return true;
    }

    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size())
        return false;
    std::int64_t n = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
        if (n > 2147483648LL)
            return false;
    }
    if (negative)
        n = -n;
    if (n > 2147483647LL)
        return false;
    value = static_cast<int>(n);
    return true;
}

template <typename F> auto TIniFile::WithDocument(F&& use) const {
    std::lock_guard lock(FCacheLock);
    const std::optional<TFileIdentity> now = IdentityOf(FFileName);
    if (!now) {
        FCache.reset();
        static const TIniDocument empty("");
        return use(empty);
    }
    if (FCache && FCache->Identity == *now)
        return use(FCache->Document);
    FCache.reset();

    // The file system stamps a change with its coarse clock, so two writes within one clock
    // step can leave the same size and times behind. A read is kept only when the file's last
    // change is older than the clock step the read began in: any later write then stamps a
    // later time. A file changed this very moment is read again on each call until then.
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    TIniDocument document = Load(FFileName);
    const std::optional<TFileIdentity> after = IdentityOf(FFileName);
    const std::int64_t startedNs = Nanoseconds(started);
    // The same identity before and after: what was read is that file, not one renamed over it.
    if (after && *after == *now && after->ModifiedNs < startedNs && after->ChangedNs < startedNs) {
        FCache.emplace(TCache{*after, std::move(document)});
        return use(FCache->Document);
    }
    return use(document);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 std::string_view def) const {
    auto value =
        WithDocument([&](const TIniDocument& document) { return document.Value(section, ident); });
    return value ? std::move(*value) : std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
    int value = 0;
    return TryParseIniInteger(ReadString(section, ident, ""), value) ? value : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(std::string_view section) const {
    return WithDocument([&](const TIniDocument& document) { return document.HasSection(section); });
}

bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
    return WithDocument(
        [&](const TIniDocument& document) { return document.Value(section, ident).has_value(); });
}

void TIniFile::WriteString(std::string_view section, std::string_view ident,
                           std::string_view value) {
    std::string bytes;
    if (auto err = ReadWholeFile(FFileName, bytes, kMaxSettingsBytes);
        err && err.value() != ENOENT) {
        // Rewriting a file we could not read would drop everything stored in it.
        throw EIniFileException::UnableToWrite(FFileName);
    }
    TIniDocument document(bytes);
    document.SetValue(section, ident, value);
    if (WriteFileAtomically(FFileName, document.Bytes()))
        throw EIniFileException::UnableToWrite(FFileName);
}

void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
    WriteString(section, ident, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
    WriteString(section, ident, value ? "1" : "0");
}

} // namespace vcl
