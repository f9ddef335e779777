// Writing a new version of a user's file as a stream, without touching the old one until the new
// one is complete: the bytes go to a temporary file beside it, which replaces the old file only
// on Commit. Destroying the stream uncommitted removes the temporary file and leaves the old one
// byte for byte.
#pragma once

#include "platform/vcl/core/streams.h"

#include <initializer_list>
#include <sys/types.h>

namespace vcl {

class TReplacementFileStream : public TFileStream {
public:
    // Raises EFCreateError naming `fileName` when it could not be replaced: its folder is not
    // writable, it is a folder, or the user made the file read-only.
    explicit TReplacementFileStream(const std::string& fileName);
    ~TReplacementFileStream() override;

    // The temporary file the bytes go to until Commit.
    const std::string& TempFileName() const { return FTempName; }
    // Puts the written bytes in place of the file. Raises EFCreateError (the old file stays) or
    // EWriteError (the bytes could not reach the disk); either way the temporary file is gone.
    void Commit();
    // Drops what was written; the old file stays. Done by the destructor when not committed.
    void Discard();

private:
    struct Opening;
    TReplacementFileStream(const std::string& fileName, Opening&& opening);
    friend void CommitReplacements(std::initializer_list<TReplacementFileStream*> files);
    // Flushes and closes the temporary file; the stream takes no more bytes afterwards.
    void Finish();

    std::string FTarget; // the file replaced (a link's target)
    std::string FFolder;
    std::string FTempName;
    bool FPending = true;
};

// Commits several replacements as one: the new files take the place of the old ones only when
// all of them can, so when any rename fails the files already replaced get their old versions
// back. Raises as Commit does; every temporary file is gone afterwards.
void CommitReplacements(std::initializer_list<TReplacementFileStream*> files);

} // namespace vcl
