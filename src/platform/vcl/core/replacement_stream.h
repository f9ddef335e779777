// New versions of two files that belong together (station names and their URLs), written as
// streams while their bytes arrive and put in place together: until Commit the old files stay
// byte for byte, and a failure, a discard or a crash never leaves names from one version beside
// URLs from another. It is the pair replacement of files.h, seen as streams.
#pragma once

#include "platform/vcl/core/files.h"
#include "platform/vcl/core/streams.h"

#include <array>
#include <memory>
#include <string>

namespace vcl {

class TReplacementFilePair {
public:
    TReplacementFilePair(const std::string& firstFileName, const std::string& secondFileName);
    ~TReplacementFilePair();
    TReplacementFilePair(const TReplacementFilePair&) = delete;
    TReplacementFilePair& operator=(const TReplacementFilePair&) = delete;

    // The stream the new version of file `index` (0 the first, 1 the second) is written to, in a
    // temporary file beside it; opening it again starts that file over. Raises EFCreateError
    // naming the file, before anything is written, when it may not be replaced: its folder is
    // not writable, it is a folder, or the user made it read-only. The stream lives as long as
    // the pair and takes no more bytes once the pair is committed or discarded.
    TStream& Open(int index);
    // Puts both new versions in place of the old files. Raises EWriteError (the bytes could not
    // reach the disk) or EFCreateError (a file could not be put in place, or was never opened),
    // naming the file, with both old files as they were; either way no temporary file is left.
    void Commit();
    // Drops what was written; the old files stay. Done by the destructor when not committed.
    void Discard();

private:
    class TNewVersion;
    void Detach();

    std::string FFileNames[2];
    TFilePairReplacement FPair;
    std::array<std::unique_ptr<TNewVersion>, 2> FStreams;
};

} // namespace vcl
