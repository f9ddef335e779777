// Settings file access. Every read sees what the file holds at that moment and every write has
// reached the file when it returns, so two accessors on the same file always see each other's
// changes.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vcl/core/inidocument.h"

namespace vcl {

class TIniFile {
public:
    explicit TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
    TIniFile(const TIniFile& other) : FFileName(other.FFileName) {}
    TIniFile& operator=(const TIniFile& other) {
        if (this != &other) {
            std::lock_guard lock(FCacheLock);
            FFileName = other.FFileName;
            FCache.reset();
        }
        return *this;
    }

    const std::string& FileName() const { return FFileName; }

    // A missing or unreadable file, section or key gives `def`. So does a file that is not a
    // regular file (a FIFO, a device) or is larger than 1 MiB.
    std::string ReadString(std::string_view section, std::string_view ident,
                           std::string_view def) const;
    // "0x" followed by hexadecimal digits, or a decimal number with an optional sign; text that
    // is not a 32-bit integer gives `def`. Hexadecimal covers 0..0xFFFFFFFF, the upper half
    // reading as negative numbers.
    int ReadInteger(std::string_view section, std::string_view ident, int def) const;
    // True exactly when the value read as an integer (default 1 or 0) is not 0.
    bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view ident) const;

    // Throw EIniFileException "Unable to write to <path>" when the file cannot be written (also
    // when it is not a regular file or larger than 1 MiB, which are never replaced); the
    // file is replaced as a whole, so it is either fully old or fully new.
    void WriteString(std::string_view section, std::string_view ident, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view ident, int value);
    // Stored as "1" or "0".
    void WriteBool(std::string_view section, std::string_view ident, bool value);

    // Who the file is and when it last changed, as the file system tells it.
    struct TFileIdentity {
        std::uint64_t Device = 0;
        std::uint64_t Inode = 0;
        std::int64_t Size = 0;
        std::int64_t ModifiedNs = 0;
        std::int64_t ChangedNs = 0;
        bool operator==(const TFileIdentity&) const = default;
    };

private:
    // Readers run every few milliseconds (the spectrum asks on each tick), so the parsed file is
    // kept and reused while a stat() shows the same file, unchanged since it was read.
    struct TCache {
        TFileIdentity Identity;
        TIniDocument Document;
    };
    template <typename F> auto WithDocument(F&& use) const;

    std::string FFileName;
    mutable std::mutex FCacheLock;
    mutable std::optional<TCache> FCache;
};

// The integer rule of the settings file; false, with `value` untouched, when `text` is not a
// 32-bit integer.
bool TryParseIniInteger(std::string_view text, int& value);

} // namespace vcl
