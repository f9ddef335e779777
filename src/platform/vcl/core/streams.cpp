/*
 * Implements the byte streams. TStream builds Size and WriteBuffer on the three virtual calls.
 * TMemoryStream keeps its bytes in a string with a position that may lie past the end. TFileStream
 * works on a POSIX descriptor, retries calls interrupted by EINTR and turns open and write
 * failures into exceptions.
 */
#include "platform/vcl/core/streams.h"

#include "platform/vcl/core/exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl {

// ---- TStream ----

std::int64_t TStream::Size() {
    // Size moves to the end and back: at position 5 of 12 bytes it returns 12 and leaves the
    // position at 5.
    const std::int64_t position = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
    // Zero or negative counts do nothing. TFileStream::Write already throws on a system error, so
    // this catches only short counts.
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError("Stream write error");
}

// ---- TMemoryStream ----

std::int64_t TMemoryStream::Read(void* buffer, std::int64_t count) {
    // A position at or past the end reads nothing rather than failing.
    if (count <= 0 || FPosition >= FData.size())
        return 0;
    // With 10 bytes, position 7 and count 5, only 3 bytes are copied.
    const std::size_t n = std::min(static_cast<std::size_t>(count), FData.size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return static_cast<std::int64_t>(n);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
    if (count <= 0)
        return 0;
    const auto n = static_cast<std::size_t>(count);
    // Growing the string fills any gap with zero bytes: at position 6 of 4 bytes, writing 2 gives
    // 8 bytes with bytes 4 and 5 zero.
    if (FPosition + n > FData.size())
        FData.resize(FPosition + n);
    std::memcpy(FData.data() + FPosition, buffer, n);
    FPosition += n;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const std::int64_t base = origin == soBeginning ? 0
                              : origin == soCurrent ? static_cast<std::int64_t>(FPosition)
                                                    : static_cast<std::int64_t>(FData.size());
    // A position past the end is allowed, as for files; the gap fills with zeros on write.
    FPosition = static_cast<std::size_t>(std::max<std::int64_t>(0, base + offset));
    return static_cast<std::int64_t>(FPosition);
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : FFileName(fileName) {
    // fmCreate must match exactly; the 0666 permissions are reduced by the process umask.
    if (mode == fmCreate) {
        FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError::ForFile(fileName, errno);
        return;
    }
    // Only the low two bits choose the access; a value of 3 opens the file read-only.
    const int access = (mode & 3) == fmOpenWrite       ? O_WRONLY
                       : (mode & 3) == fmOpenReadWrite ? O_RDWR
                                                       : O_RDONLY;
    FHandle = ::open(fileName.c_str(), access | O_CLOEXEC);
    if (FHandle < 0)
        throw EFOpenError::ForFile(fileName, errno);
    struct stat st {};
    // Opening a folder read-only succeeds on POSIX, so the check after open is what rejects
    // folders.
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError::ForFile(fileName, EISDIR);
    }
}

// Takes ownership of the descriptor: the destructor closes it when it is not negative.
TFileStream::TFileStream(std::string fileName, int handle)
    : FFileName(std::move(fileName)), FHandle(handle) {}

TFileStream::~TFileStream() {
    if (FHandle >= 0)
        ::close(FHandle);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    // Loops because read may return fewer bytes than asked. End of file or an error other than
    // EINTR stops quietly with the bytes read so far.
    while (done < count) {
        const ssize_t n = ::read(FHandle, static_cast<char*>(buffer) + done,
                                 static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(FHandle, static_cast<const char*>(buffer) + done,
                                  static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The system's reason (a full disk, a closed handle) says more than a short count.
            throw EWriteError::ForFile(FFileName, errno);
        }
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    // A failed lseek returns -1 as it is, so Position and Size then give -1.
    return static_cast<std::int64_t>(::lseek(FHandle, static_cast<off_t>(offset), whence));
}

} // namespace vcl
