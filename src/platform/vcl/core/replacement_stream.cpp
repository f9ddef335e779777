#include "platform/vcl/core/replacement_stream.h"

#include "platform/vcl/core/exceptions.h"
#include "platform/vcl/core/files_detail.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vcl {

namespace {

struct Opened {
    std::string target;
    std::string folder;
    std::string temp;
    int fd = -1;
};

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Folder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Opened OpenTemporary(const std::string& fileName) {
    Opened o;
    o.target = detail::ReplacementTarget(fileName);
    mode_t mode = 0;
    struct stat old {};
    if (::stat(o.target.c_str(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            throw EFCreateError::ForFile(fileName, EISDIR);
        // A rename would replace a read-only file without asking; the user's protection wins.
        if (::faccessat(AT_FDCWD, o.target.c_str(), W_OK, AT_EACCESS) != 0)
            throw EFCreateError::ForFile(fileName, errno);
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        throw EFCreateError::ForFile(fileName, errno);
    } else {
        mode = detail::NewFileModeFromUmask();
    }
    o.folder = Folder(o.target);
    // The same naming as the whole-file write, kept short so a long name leaves room.
    o.temp = o.folder + ".~" + BaseName(o.target).substr(0, 200) + ".XXXXXX";
    o.fd = ::mkostemp(o.temp.data(), O_CLOEXEC);
    if (o.fd < 0)
        throw EFCreateError::ForFile(fileName, errno);
    if (::fchmod(o.fd, mode) != 0) {
        const int error = errno;
        ::close(o.fd);
        ::unlink(o.temp.c_str());
        throw EFCreateError::ForFile(fileName, error);
    }
    return o;
}

// A second name for the old file, so it can be put back after a later rename of the group
// fails. Empty when the folder cannot hold one (no hard links there): the group then loses
// that safety net but still replaces the files.
std::string LinkBackup(const std::string& target, const std::string& folder) {
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        const std::string name = folder + ".~" + BaseName(target).substr(0, 200) + ".old" + suffix;
        if (::link(target.c_str(), name.c_str()) == 0)
            return name;
        if (errno != EEXIST)
            break;
    }
    return {};
}

} // namespace

struct TReplacementFileStream::Opening {
    Opened opened;
};

TReplacementFileStream::TReplacementFileStream(const std::string& fileName)
    : TReplacementFileStream(fileName, Opening{OpenTemporary(fileName)}) {}

TReplacementFileStream::TReplacementFileStream(const std::string& fileName, Opening&& opening)
    : TFileStream(fileName, opening.opened.fd), FTarget(std::move(opening.opened.target)),
      FFolder(std::move(opening.opened.folder)), FTempName(std::move(opening.opened.temp)) {}

TReplacementFileStream::~TReplacementFileStream() {
    Discard();
}

void TReplacementFileStream::Discard() {
    if (!FPending)
        return;
    FPending = false;
    CloseHandle();
    ::unlink(FTempName.c_str());
}

void TReplacementFileStream::Finish() {
    int error = ::fsync(Handle()) == 0 ? 0 : errno;
    const int closeError = CloseHandle();
    if (error == 0)
        error = closeError;
    if (error != 0)
        throw EWriteError(
            Format("Cannot write to file \"%s\". %s", FileName().c_str(), std::strerror(error)));
}

void TReplacementFileStream::Commit() {
    CommitReplacements({this});
}

void CommitReplacements(std::initializer_list<TReplacementFileStream*> files) {
    for (TReplacementFileStream* file : files)
        if (!file->FPending)
            throw EFCreateError::ForFile(file->FileName(), ENOENT); // committed or discarded

    try {
        for (TReplacementFileStream* file : files)
            file->Finish();
    } catch (...) {
        for (TReplacementFileStream* file : files)
            file->Discard();
        throw;
    }

    struct Replaced {
        TReplacementFileStream* file;
        bool existed;
        std::string backup;
    };
    std::vector<Replaced> replaced;
    for (TReplacementFileStream* file : files) {
        struct stat st {};
        Replaced r{file, ::lstat(file->FTarget.c_str(), &st) == 0, {}};
        if (r.existed && files.size() > 1)
            r.backup = LinkBackup(file->FTarget, file->FFolder);
        if (::rename(file->FTempName.c_str(), file->FTarget.c_str()) != 0) {
            const int error = errno;
            if (!r.backup.empty())
                ::unlink(r.backup.c_str());
            // Put back what this group already replaced, newest first.
            for (auto it = replaced.rbegin(); it != replaced.rend(); ++it) {
                if (!it->backup.empty())
                    ::rename(it->backup.c_str(), it->file->FTarget.c_str());
                else if (!it->existed)
                    ::unlink(it->file->FTarget.c_str());
            }
            for (TReplacementFileStream* other : files)
                other->Discard();
            throw EFCreateError::ForFile(file->FileName(), error);
        }
        file->FPending = false; // the temporary file is now the file itself
        replaced.push_back(std::move(r));
    }
    for (const Replaced& r : replaced) {
        if (!r.backup.empty())
            ::unlink(r.backup.c_str());
        detail::SyncFolder(r.file->FFolder);
    }
}

} // namespace vcl
