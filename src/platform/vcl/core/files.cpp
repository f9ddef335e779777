#include "platform/vcl/core/files.h"
#include "platform/vcl/core/files_detail.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

namespace {

std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

std::error_code ErrorOf(std::errc code) {
    return std::make_error_code(code);
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : FFd(fd) {}
    ~FileDescriptor() {
        if (FFd >= 0)
            ::close(FFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return FFd; }
    // Closes now so that a failing close (a deferred write error) can be reported.
    int Close() {
        const int fd = FFd;
        FFd = -1;
        return ::close(fd);
    }

private:
    int FFd;
};

// Removes the file it holds unless released (a temporary that was not renamed into place).
class TempFileGuard {
public:
    TempFileGuard() = default;
    ~TempFileGuard() {
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    void Hold(std::string path) { FPath = std::move(path); }
    void Release() { FPath.clear(); }

private:
    std::string FPath;
};

// Closes a directory stream on every path out of a function.
class DirStream {
public:
    explicit DirStream(const std::string& dir) : FDir(::opendir(dir.empty() ? "." : dir.c_str())) {}
    ~DirStream() {
        if (FDir)
            ::closedir(FDir);
    }
    DirStream(const DirStream&) = delete;
    DirStream& operator=(const DirStream&) = delete;
    DIR* Get() const { return FDir; }

private:
    DIR* FDir;
};

// The mode a newly created file would get: 0666 less the umask. Read from /proc because
// umask() can only be read by changing it.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 0644;
}

// A symbolic link is kept and the file it points to is replaced.
std::string ResolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return path;
}

// A file about to be replaced: where it really lies, its folder (ending in a separator, or
// empty for the current one), its name, and the mode the new contents get.
struct Target {
    std::string Path;
    std::string Dir;
    std::string Base;
    mode_t Mode = 0;
};

Target Locate(const std::string& path) {
    Target t;
    t.Path = ResolveTarget(path);
    const std::size_t slash = t.Path.rfind('/');
    t.Dir = slash == std::string::npos ? std::string() : t.Path.substr(0, slash + 1);
    t.Base = slash == std::string::npos ? t.Path : t.Path.substr(slash + 1);
    return t;
}

std::error_code PrepareTarget(const std::string& path, Target& t) {
    t = Locate(path);
    struct stat old {};
    if (::stat(t.Path.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return ErrorOf(std::errc::is_a_directory);
        // rename() would replace a read-only file without asking; the user's protection wins.
        if (::faccessat(AT_FDCWD, t.Path.c_str(), W_OK, AT_EACCESS) != 0)
            return LastError();
        t.Mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        return LastError();
    } else {
        t.Mode = NewFileMode();
    }
    return {};
}

// Temporary names: "." "~" the target's name (kept short so a long name still leaves room),
// then "." or ".pair-" and six random letters or digits.
constexpr std::size_t kTempNameRoom = 200;
constexpr std::string_view kPairMark = "pair-";

std::string TempPattern(const Target& t) {
    return t.Dir + ".~" + t.Base.substr(0, kTempNameRoom) + ".XXXXXX";
}

std::string PairName(const Target& t, std::string_view id) {
    return t.Dir + ".~" + t.Base.substr(0, kTempNameRoom) + "." + std::string(kPairMark) +
           std::string(id);
}

std::error_code WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Creates a new file from the mkstemp pattern `name` (which then holds the chosen name), owned
// by `guard`, and writes `bytes` to it in full, on disk.
std::error_code WriteTemporary(std::string& name, mode_t mode, std::string_view bytes,
                               TempFileGuard& guard) {
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return LastError();
    guard.Hold(name);
    if (::fchmod(fd.Get(), mode) != 0)
        return LastError();
    if (auto err = WriteAll(fd.Get(), bytes))
        return err;
    if (::fsync(fd.Get()) != 0)
        return LastError();
    if (fd.Close() != 0)
        return LastError();
    return {};
}

void SyncDirectory(const std::string& dir) {
    FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0)
        ::fsync(fd.Get()); // best effort: the rename itself has been done
}

TFileTime ToFileTime(const struct timespec& ts) {
    return TFileTime(std::chrono::duration_cast<TFileTime::duration>(
        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

// Modification time of a regular file (symbolic links not followed); false when there is none.
bool RegularFileTime(const std::string& path, TFileTime& time) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    time = ToFileTime(st.st_mtim);
    return true;
}

bool IsRandomSuffix(std::string_view s) {
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0;
           });
}

} // namespace

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string GetCurrentDir() {
    std::vector<char> buf(PATH_MAX);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

std::error_code ReadWholeFile(const std::string& path, std::string& bytes, std::size_t maxBytes) {
    // Looked at before opening: opening a FIFO waits for a writer, and a device may act on open.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return LastError();
    if (S_ISDIR(st.st_mode))
        return ErrorOf(std::errc::is_a_directory);
    if (!S_ISREG(st.st_mode))
        return ErrorOf(std::errc::not_supported);

    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.Get() < 0)
        return LastError();
    // The name may have been swapped for something else in between.
    if (::fstat(fd.Get(), &st) != 0)
        return LastError();
    if (S_ISDIR(st.st_mode))
        return ErrorOf(std::errc::is_a_directory);
    if (!S_ISREG(st.st_mode))
        return ErrorOf(std::errc::not_supported);
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return ErrorOf(std::errc::file_too_large);

    std::string data;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the same limit.
        if (static_cast<std::size_t>(n) > maxBytes - data.size())
            return ErrorOf(std::errc::file_too_large);
        data.append(chunk, static_cast<std::size_t>(n));
    }
    bytes = std::move(data);
    return {};
}

std::error_code WriteFileAtomically(const std::string& path, std::string_view bytes) {
    Target t;
    if (auto err = PrepareTarget(path, t))
        return err;
    std::string temp = TempPattern(t);
    TempFileGuard guard;
    if (auto err = WriteTemporary(temp, t.Mode, bytes, guard))
        return err;
    if (::rename(temp.c_str(), t.Path.c_str()) != 0)
        return LastError();
    guard.Release();
    SyncDirectory(t.Dir);
    return {};
}

std::error_code CreateNewFile(const std::string& path, std::string_view bytes) {
    const Target t = Locate(path);
    if (::access(t.Path.c_str(), F_OK) == 0)
        return ErrorOf(std::errc::file_exists);
    std::string temp = TempPattern(t);
    TempFileGuard guard;
    if (auto err = WriteTemporary(temp, NewFileMode(), bytes, guard))
        return err;
    // A link fails rather than replace a file that appeared meanwhile; the temporary goes.
    if (::link(temp.c_str(), t.Path.c_str()) != 0)
        return LastError();
    SyncDirectory(t.Dir);
    return {};
}

TPairWriteError WriteFilePairAtomically(const TFileReplacement& first,
                                        const TFileReplacement& second) {
    Target a, b;
    if (auto err = PrepareTarget(first.Path, a))
        return {0, err};
    if (auto err = PrepareTarget(second.Path, b))
        return {1, err};

    // The first file goes straight to its pair name, whose random part names the pair. It counts
    // only once the second file has its pair name too, which is given to it only when complete.
    std::string pairA =
        a.Dir + ".~" + a.Base.substr(0, kTempNameRoom) + "." + std::string(kPairMark) + "XXXXXX";
    TempFileGuard guardA;
    if (auto err = WriteTemporary(pairA, a.Mode, first.Bytes, guardA))
        return {0, err};
    const std::string id = pairA.substr(pairA.size() - 6);

    std::string tempB = TempPattern(b);
    TempFileGuard guardB;
    if (auto err = WriteTemporary(tempB, b.Mode, second.Bytes, guardB))
        return {1, err};
    const std::string pairB = PairName(b, id);
    if (::rename(tempB.c_str(), pairB.c_str()) != 0)
        return {1, LastError()};
    guardB.Hold(pairB);
    SyncDirectory(b.Dir);

    if (::rename(pairA.c_str(), a.Path.c_str()) != 0)
        return {0, LastError()}; // nothing replaced yet: both temporaries go
    guardA.Release();
    if (::rename(pairB.c_str(), b.Path.c_str()) != 0) {
        // The first file is new already. The complete second one stays for the next start,
        // which finishes the pair.
        const std::error_code err = LastError();
        guardB.Release();
        return {1, err};
    }
    guardB.Release();
    SyncDirectory(a.Dir);
    if (b.Dir != a.Dir)
        SyncDirectory(b.Dir);
    return {};
}

bool RecoverFilePair(const std::string& firstPath, const std::string& secondPath,
                     TFileTime olderThan) {
    const Target a = Locate(firstPath);
    const Target b = Locate(secondPath);
    const std::string prefix =
        ".~" + b.Base.substr(0, kTempNameRoom) + "." + std::string(kPairMark);

    // Second files that reached their pair name, newest first.
    std::vector<std::pair<TFileTime, std::string>> committed;
    {
        DirStream dir(b.Dir);
        if (!dir.Get())
            return false;
        while (const dirent* entry = ::readdir(dir.Get())) {
            const std::string_view name = entry->d_name;
            if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix ||
                !IsRandomSuffix(name.substr(prefix.size())))
                continue;
            TFileTime time;
            if (RegularFileTime(b.Dir + std::string(name), time) && time < olderThan)
                committed.emplace_back(time, std::string(name.substr(prefix.size())));
        }
    }
    std::sort(committed.begin(), committed.end(), std::greater<>());

    for (const auto& [timeB, id] : committed) {
        const std::string pairA = PairName(a, id);
        const std::string pairB = PairName(b, id);
        // Written after the file it would replace, or that file was replaced by someone else
        // since and the pair is out of date.
        TFileTime current;
        if (RegularFileTime(b.Path, current) && timeB < current)
            continue;
        TFileTime timeA;
        const bool hasA = RegularFileTime(pairA, timeA) && timeA < olderThan;
        if (hasA && RegularFileTime(a.Path, current) && timeA < current)
            continue;
        // Without its first file the pair was half renamed: the first file is in place already.
        if (hasA && ::rename(pairA.c_str(), a.Path.c_str()) != 0)
            return false;
        if (::rename(pairB.c_str(), b.Path.c_str()) != 0)
            return false;
        SyncDirectory(a.Dir);
        if (b.Dir != a.Dir)
            SyncDirectory(b.Dir);
        return true;
    }
    return false;
}

bool IsTemporaryFor(std::string_view fileName, const std::vector<std::string>& names) {
    if (fileName.size() < 2 + 1 + 7 || fileName.substr(0, 2) != ".~")
        return false;
    const std::string_view suffix = fileName.substr(fileName.size() - 6);
    if (!IsRandomSuffix(suffix))
        return false;
    std::string_view middle = fileName.substr(2, fileName.size() - 2 - 6);
    if (middle.size() > kPairMark.size() &&
        middle.substr(middle.size() - kPairMark.size()) == kPairMark)
        middle.remove_suffix(kPairMark.size());
    if (middle.empty() || middle.back() != '.')
        return false;
    middle.remove_suffix(1);
    for (const std::string& name : names) {
        const std::string_view own = std::string_view(name).substr(0, kTempNameRoom);
        if (middle == own)
            return true;
        // The numbered copies kept beside a list file: "names.txt.bak", "names.txt.bak.2".
        const std::string backup = std::string(own) + ".bak";
        if (middle == backup || middle.substr(0, backup.size() + 1) == backup + ".")
            return true;
    }
    return false;
}

int RemoveStaleTemporaries(const std::string& dir, const std::vector<std::string>& names,
                           TFileTime olderThan) {
    std::vector<std::string> stale;
    {
        DirStream stream(dir);
        if (!stream.Get())
            return 0;
        while (const dirent* entry = ::readdir(stream.Get())) {
            const std::string_view name = entry->d_name;
            if (!IsTemporaryFor(name, names))
                continue;
            TFileTime time;
            const std::string path = JoinPath(dir, std::string(name));
            if (RegularFileTime(path, time) && time < olderThan)
                stale.push_back(path);
        }
    }
    int removed = 0;
    for (const std::string& path : stale)
        removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
    return removed;
}

TFileTime ProcessStartTime() {
    // /proc/self/stat: the 22nd field is the start in clock ticks since boot; the fields after
    // the name (which may hold spaces and brackets) start with the 3rd.
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    struct timespec boot {};
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (close == std::string::npos || ticksPerSecond <= 0 ||
        ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return TFileTime::min(); // unknown: nothing counts as older
    const TFileTime now = std::chrono::system_clock::now();
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long ticks = 0;
    if (!(fields >> ticks))
        return TFileTime::min();
    // Ticks are whole, so the start found is never later than the real one.
    const auto hz = static_cast<unsigned long long>(ticksPerSecond);
    const auto sinceBoot =
        std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
    const auto startSinceBoot = std::chrono::seconds(ticks / hz) +
                                std::chrono::nanoseconds(ticks % hz * 1000000000ULL / hz);
    return now - std::chrono::duration_cast<TFileTime::duration>(sinceBoot - startSinceBoot);
}

} // namespace vcl

namespace vcl::detail {

std::string ReplacementTarget(const std::string& path) {
    return ResolveTarget(path);
}

mode_t NewFileModeFromUmask() {
    return NewFileMode();
}

void SyncFolder(const std::string& dir) {
    SyncDirectory(dir);
}

} // namespace vcl::detail
