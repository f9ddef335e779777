// Byte streams: the target a download writes into as the body arrives, in memory or in a file.
#pragma once

#include <cstdint>
#include <string>

namespace vcl {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Bytes actually moved; fewer than asked only at the end of the stream (Read).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // The new position from the start.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t value) { Seek(value, soBeginning); }
    std::int64_t Size();

    // All bytes or EWriteError.
    void WriteBuffer(const void* buffer, std::int64_t count);
};

class TMemoryStream : public TStream {
public:
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

    const std::string& DataString() const { return FData; }
    void Clear();

private:
    std::string FData;
    std::size_t FPosition = 0;
};

// Open modes of TFileStream.
inline constexpr unsigned fmCreate = 0xFF00;
inline constexpr unsigned fmOpenRead = 0x0000;
inline constexpr unsigned fmOpenWrite = 0x0001;
inline constexpr unsigned fmOpenReadWrite = 0x0002;

// A stream on a file of the disk. fmCreate creates the file or empties an existing one and
// raises EFCreateError ("Cannot create file "<path>". <system message>") when it cannot; the
// other modes open an existing file and raise EFOpenError. Write errors raise EWriteError.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, unsigned mode);
    ~TFileStream() override;

    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;

    const std::string& FileName() const { return FFileName; }

protected:
    // Takes over an open descriptor (-1 for none yet); `fileName` is what errors name.
    TFileStream(std::string fileName, int handle);
    // For a stream whose descriptor belongs to someone else: works on `handle` (-1 for none)
    // from now on, without closing the one it had. Set it to -1 before the stream goes.
    void LendHandle(int handle) { FHandle = handle; }

private:
    std::string FFileName;
    int FHandle = -1;
};

} // namespace vcl
