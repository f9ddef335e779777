// File helpers for the files the user keeps (station lists, settings): whole-file reads and
// replacement that never leaves half a file behind, a pair of files replaced together, and the
// tidying of what an interrupted replacement leaves behind.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vcl {

using TFileTime = std::chrono::system_clock::time_point;

// True when `path` names an existing file that is not a directory.
bool FileExists(const std::string& path);

// The process's current directory; empty when the system cannot tell (the directory was
// removed), so paths built on it stay relative and their use fails with a clear error.
std::string GetCurrentDir();

// `dir` + "/" + `name`, without adding a second separator when `dir` already ends in one.
// The file functions accept a doubled separator too, so paths built either way work.
std::string JoinPath(const std::string& dir, const std::string& name);

// Reads the whole file into `bytes`. On failure `bytes` is left unchanged and the system's
// error is returned: a directory reads as EISDIR, anything else that is not a regular file (a
// FIFO, a device) as ENOTSUP without being waited on, and a file larger than `maxBytes` as
// EFBIG.
std::error_code ReadWholeFile(const std::string& path, std::string& bytes,
                              std::size_t maxBytes = SIZE_MAX);

// Replaces the file's contents with `bytes`: they go to a temporary file in the same folder,
// which is flushed to disk and then renamed over the old file. On any failure the old file is
// left as it was, the temporary file is removed and the system's error is returned. A file the
// user made read-only is refused rather than silently replaced.
std::error_code WriteFileAtomically(const std::string& path, std::string_view bytes);

// Creates `path` with `bytes`, never replacing anything: EEXIST when the name is taken. The file
// appears whole or not at all.
std::error_code CreateNewFile(const std::string& path, std::string_view bytes);

struct TFileReplacement {
    std::string Path;
    std::string_view Bytes;
};

// Which file of a pair failed (0 or 1) and why; Index -1 when both were replaced. `Writing`
// tells that the new contents could not be written or flushed to the disk, rather than that a
// file could not be created or put in place.
struct TPairWriteError {
    int Index = -1;
    std::error_code Error;
    bool Writing = false;
    explicit operator bool() const { return Index >= 0; }
};

// Replaces two files that belong together (station names and their URLs) so that a reader sees
// the old pair or the new pair, whether the new contents are at hand or arrive piece by piece.
// Each new content goes to a temporary file beside its target (Create, then write to
// Descriptor). Commit flushes both to the disk and only then renames them over the old files,
// first before second. When anything fails, both old files are as they were and nothing is left
// behind; only where the old first file cannot be put back after the second rename failed (a
// folder without hard links), the complete new pair is left for the next start to finish. A
// crash at any moment leaves the old pair, or a complete new one that RecoverFilePair finishes
// at the next start, and only temporaries that RemoveStaleTemporaries knows as ours. Destroyed
// uncommitted, it drops the new contents.
class TFilePairReplacement {
public:
    TFilePairReplacement() = default;
    ~TFilePairReplacement();
    TFilePairReplacement(const TFilePairReplacement&) = delete;
    TFilePairReplacement& operator=(const TFilePairReplacement&) = delete;

    // Makes the temporary file for the new contents of file `index` (0 the first, 1 the second)
    // of the pair, open for writing at Descriptor(index); what an earlier call made for it goes.
    // Fails with the system's error, making nothing, when `path` may not be replaced: it is a
    // folder (EISDIR), the user made it read-only or may not write its folder (EACCES), its
    // folder is missing (ENOENT). A symbolic link is kept and the file it points to is replaced.
    std::error_code Create(int index, const std::string& path);
    // Where the new contents of file `index` are written; -1 when there is none.
    int Descriptor(int index) const;
    // Puts both new contents in place. ENOENT names a file that was never created (or was
    // dropped). Afterwards, either way, the object holds nothing.
    TPairWriteError Commit();
    // Drops the new contents; the old files stay.
    void Discard();

private:
    struct TMember {
        std::string Path; // the file replaced (a symbolic link's target)
        std::string Dir;  // its folder, ending in a separator, or empty for the current one
        std::string Base; // its name
        std::string Temp; // where the new contents lie until they are put in place
        int Fd = -1;
    };
    static void Drop(TMember& member);

    TMember FMembers[2];
};

// The whole new contents of both files at once, through TFilePairReplacement.
TPairWriteError WriteFilePairAtomically(const TFileReplacement& first,
                                        const TFileReplacement& second);

// Finishes a pair replacement that a crash interrupted after both new contents were complete:
// the newest such pair older than `olderThan` whose files are not older than the ones they
// replace is renamed into place; a first file renamed already (its pair name gone, or left on
// the file in place as a mark) is not renamed again. Incomplete pairs are left to
// RemoveStaleTemporaries. Returns true when a pair was finished.
bool RecoverFilePair(const std::string& firstPath, const std::string& secondPath,
                     TFileTime olderThan);

// Removes, from `dir`, the temporary files this layer makes for the files named in `names` (and
// for their ".bak" copies) that were last modified before `olderThan`. Nothing else is touched.
// Returns how many were removed.
int RemoveStaleTemporaries(const std::string& dir, const std::vector<std::string>& names,
                           TFileTime olderThan);

// Whether `fileName` (no folder) is one of this layer's temporary files for one of `names`.
bool IsTemporaryFor(std::string_view fileName, const std::vector<std::string>& names);

// When the running process started, to the precision the system keeps (a conservative
// estimate: never later than the real start).
TFileTime ProcessStartTime();

} // namespace vcl
