/*
 * Wraps the descriptors of the pair replacement in file streams that never own them. Each Open has
 * the pair create a temporary file and lends its descriptor to that file's stream. Commit and
 * Discard take every descriptor back before the pair puts the files in place or drops them, and
 * the destructor discards. Errors from the pair become exceptions naming the file.
 */
#include "platform/vcl/core/replacement_stream.h"

#include "platform/vcl/core/exceptions.h"

namespace vcl {

// A file stream on the descriptor the pair replacement made; the pair flushes and closes it.
class TReplacementFilePair::TNewVersion : public TFileStream {
public:
    // Starts with no descriptor (-1), so a write before Open fails in the system call and raises
    // EWriteError.
    explicit TNewVersion(const std::string& fileName) : TFileStream(fileName, -1) {}
    // Gives the descriptor back before the base destructor runs, so the pair's descriptor is never
    // closed here.
    ~TNewVersion() override { LendHandle(-1); }
    TNewVersion(const TNewVersion&) = delete;
    TNewVersion& operator=(const TNewVersion&) = delete;
    using TFileStream::LendHandle;
};

TReplacementFilePair::TReplacementFilePair(const std::string& firstFileName,
                                           const std::string& secondFileName)
    : FFileNames{firstFileName, secondFileName} {
    for (int i = 0; i < 2; ++i)
        FStreams[i] = std::make_unique<TNewVersion>(FFileNames[i]);
}

TReplacementFilePair::~TReplacementFilePair() {
    Discard();
}

TStream& TReplacementFilePair::Open(int index) {
    TNewVersion& stream = *FStreams.at(index);
    // The old descriptor is taken away before Create, so the stream never holds one from an
    // earlier Create of this file.
    stream.LendHandle(-1);
    if (const std::error_code err = FPair.Create(index, FFileNames[index]))
        throw EFCreateError::ForFile(FFileNames[index], err.value());
    stream.LendHandle(FPair.Descriptor(index));
    return stream;
}

void TReplacementFilePair::Detach() {
    // A stream written to afterwards fails rather than write into a descriptor reused since.
    for (const auto& stream : FStreams)
        stream->LendHandle(-1);
}

void TReplacementFilePair::Commit() {
    Detach();
    // Detach runs first, so no stream still points at a descriptor while the pair finishes.
    const TPairWriteError err = FPair.Commit();
    if (!err)
        return;
    const std::string& fileName = FFileNames[err.Index];
    // The error's Writing flag picks the exception: bytes that failed to reach the disk, or a file
    // that could not be put in place.
    if (err.Writing)
        throw EWriteError::ForFile(fileName, err.Error.value());
    throw EFCreateError::ForFile(fileName, err.Error.value());
}

void TReplacementFilePair::Discard() {
    Detach();
    FPair.Discard();
}

} // namespace vcl
