#include "platform/vcl/core/files.h"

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
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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
    // Hands the descriptor over to the caller.
    int Release() { return std::exchange(FFd, -1); }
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
constexpr std::string_view kRandomPattern = "XXXXXX";

std::string TempPattern(const std::string& dir, const std::string& base) {
    return dir + ".~" + base.substr(0, kTempNameRoom) + "." + std::string(kRandomPattern);
}

std::string TempPattern(const Target& t) {
    return TempPattern(t.Dir, t.Base);
}

std::string PairName(const std::string& dir, const std::string& base, std::string_view id) {
    return dir + ".~" + base.substr(0, kTempNameRoom) + "." + std::string(kPairMark) +
           std::string(id);
}

// A second name, of our temporary naming, for `file`; empty when the folder cannot give one
// (no hard links there).
std::string LinkAsTemporary(const std::string& file, const std::string& dir,
                            const std::string& base) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = TempPattern(dir, base);
        for (std::size_t i = name.size() - kRandomPattern.size(); i < name.size(); ++i)
            name[i] = kLetters[pick(random)];
        if (::link(file.c_str(), name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return {};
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

// Whether both names lead to the same file (hard links of one another).
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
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

TFilePairReplacement::~TFilePairReplacement() {
    Discard();
}

void TFilePairReplacement::Drop(TMember& member) {
    if (member.Fd >= 0)
        ::close(member.Fd);
    if (!member.Temp.empty())
        ::unlink(member.Temp.c_str());
    member = TMember{};
}

void TFilePairReplacement::Discard() {
    // The second file first: once its pair name is gone, the first one no longer counts.
    Drop(FMembers[1]);
    Drop(FMembers[0]);
}

std::error_code TFilePairReplacement::Create(int index, const std::string& path) {
    if (index < 0 || index > 1)
        return ErrorOf(std::errc::invalid_argument);
    TMember& member = FMembers[index];
    Drop(member);
    Target t;
    if (auto err = PrepareTarget(path, t))
        return err;
    // The first file gets its pair name at once; the random part names the pair. It counts only
    // once the second file has its pair name too, which Commit gives it when both are complete.
    std::string temp = index == 0 ? PairName(t.Dir, t.Base, kRandomPattern) : TempPattern(t);
    FileDescriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0)
        return LastError();
    TempFileGuard guard;
    guard.Hold(temp);
    if (::fchmod(fd.Get(), t.Mode) != 0)
        return LastError();
    guard.Release();
    member = TMember{t.Path, t.Dir, t.Base, temp, fd.Release()};
    return {};
}

int TFilePairReplacement::Descriptor(int index) const {
    return index < 0 || index > 1 ? -1 : FMembers[index].Fd;
}

TPairWriteError TFilePairReplacement::Commit() {
    TMember& a = FMembers[0];
    TMember& b = FMembers[1];
    const auto fail = [this](int index, std::error_code error, bool writing = false) {
        Discard();
        return TPairWriteError{index, error, writing};
    };
    for (int i = 0; i < 2; ++i)
        if (FMembers[i].Fd < 0)
            return fail(i, ErrorOf(std::errc::no_such_file_or_directory));
    // Both new contents reach the disk before the pair can count as complete.
    for (int i = 0; i < 2; ++i) {
        const int fd = std::exchange(FMembers[i].Fd, -1);
        const bool synced = ::fsync(fd) == 0;
        const std::error_code syncError = synced ? std::error_code() : LastError();
        if (::close(fd) != 0 && synced)
            return fail(i, LastError(), true);
        if (!synced)
            return fail(i, syncError, true);
    }
    if (a.Dir != b.Dir)
        SyncDirectory(a.Dir);

    // From this rename on, a crash leaves a complete pair that the next start finishes.
    const std::string id = a.Temp.substr(a.Temp.size() - kRandomPattern.size());
    const std::string pairB = PairName(b.Dir, b.Base, id);
    if (::rename(b.Temp.c_str(), pairB.c_str()) != 0)
        return fail(1, LastError());
    b.Temp = pairB;
    SyncDirectory(b.Dir);

    // A second name for the old first file, to put it back should the second rename fail.
    struct stat st {};
    const bool existed = ::lstat(a.Path.c_str(), &st) == 0;
    const std::string backup = existed ? LinkAsTemporary(a.Path, a.Dir, a.Base) : std::string();
    const auto dropBackup = [&backup] {
        if (!backup.empty())
            ::unlink(backup.c_str());
    };
    if (::rename(a.Temp.c_str(), a.Path.c_str()) != 0) {
        const std::error_code err = LastError();
        dropBackup();
        return fail(0, err); // nothing replaced yet
    }
    // The first file's pair name stays on the new file as the mark that it is in place: should
    // a crash cut short the undo below, the next start then finishes the pair instead of
    // pairing old names with new URLs.
    const bool marked = ::link(a.Path.c_str(), a.Temp.c_str()) == 0;
    if (!marked)
        a.Temp.clear();

    if (::rename(b.Temp.c_str(), b.Path.c_str()) != 0) {
        const std::error_code err = LastError();
        const bool undone =
            marked && (existed ? !backup.empty() && ::rename(backup.c_str(), a.Path.c_str()) == 0
                               : ::unlink(a.Path.c_str()) == 0);
        if (undone) {
            SyncDirectory(a.Dir);
            return fail(1, err); // the second's pair name goes first, then the mark
        }
        // No way back to the old first file: the complete second one stays for the next start,
        // which finishes the pair.
        dropBackup();
        a = TMember{};
        b = TMember{};
        return {1, err};
    }
    if (marked)
        ::unlink(a.Temp.c_str());
    dropBackup();
    SyncDirectory(a.Dir);
    if (b.Dir != a.Dir)
        SyncDirectory(b.Dir);
    a = TMember{};
    b = TMember{};
    return {};
}

TPairWriteError WriteFilePairAtomically(const TFileReplacement& first,
                                        const TFileReplacement& second) {
    TFilePairReplacement pair;
    const TFileReplacement* files[] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        if (auto err = pair.Create(i, files[i]->Path))
            return {i, err};
        if (auto err = WriteAll(pair.Descriptor(i), files[i]->Bytes))
            return {i, err, true};
    }
    return pair.Commit();
}

bool RecoverFilePair(const std::string& firstPath, const std::string& secondPath,
                     TFileTime olderThan) {
    const Target a = Locate(firstPath);
    const Target b = Locate(secondPath);
    const std::string prefix = PairName("", b.Base, "");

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
        const std::string pairA = PairName(a.Dir, a.Base, id);
        const std::string pairB = PairName(b.Dir, b.Base, id);
        // Written after the file it would replace, or that file was replaced by someone else
        // since and the pair is out of date.
        TFileTime current;
        if (RegularFileTime(b.Path, current) && timeB < current)
            continue;
        TFileTime timeA;
        const bool hasA = RegularFileTime(pairA, timeA);
        if (hasA && timeA >= olderThan)
            continue; // touched by a copy of the program running now
        // Without its first file, or with the first file's pair name on the file in place (the
        // mark), the first file was renamed already.
        const bool firstInPlace = !hasA || SameFile(pairA, a.Path);
        if (!firstInPlace && RegularFileTime(a.Path, current) && timeA < current)
            continue;
        if (!firstInPlace && ::rename(pairA.c_str(), a.Path.c_str()) != 0)
            return false;
        if (::rename(pairB.c_str(), b.Path.c_str()) != 0)
            return false;
        if (hasA && firstInPlace)
            ::unlink(pairA.c_str());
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
