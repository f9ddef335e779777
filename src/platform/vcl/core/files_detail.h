// Internal to the component layer: the pieces of replacing a user's file that the whole-file
// write and the replacement stream share, so both treat links, modes and folders alike.
#pragma once

#include <string>
#include <sys/types.h>

namespace vcl::detail {

// The file a replacement of `path` writes: a symbolic link is kept and what it points to is
// replaced.
std::string ReplacementTarget(const std::string& path);
// The mode a newly created file gets: 0666 less the umask.
mode_t NewFileModeFromUmask();
// Makes a rename within `dir` durable; best effort.
void SyncFolder(const std::string& dir);

} // namespace vcl::detail
