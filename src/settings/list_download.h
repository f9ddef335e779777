// The station list download behind the settings window's "Обновление" button: fresh copies of
// the two list files from the publisher's site. The lists held in memory are not touched; the
// new files are read at the next start.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/idhttp.h"
#include "platform/vcl/core/inifile.h"

// The address configured when the program was built ("" unless one was given).
std::string_view BuiltInListUpdateUrl();

// The site the lists come from, read from the settings file on every call: section "update",
// key "a", else (when missing or empty) `builtIn`. Trailing slashes are dropped. Raises
// vcl::Exception naming the key to set when neither gives an address.
std::string ListUpdateBaseUrl(const vcl::TIniFile& settings,
                              std::string_view builtIn = BuiltInListUpdateUrl());

// Downloads <site>/names.txt and then <site>/sait.txt with `http` (whose progress events the
// caller has bound) into temporary files beside startDir's "names.txt" and "sait.txt", and puts
// both in place only after the second arrived complete. On any error both old files stay byte
// for byte, no temporary file is left, and the error travels to the caller: EFCreateError
// (before that file's request is made) when a list file cannot be replaced, EIdException and
// its kinds for a failed transfer.
void DownloadStationLists(TIdHTTP& http, const vcl::TIniFile& settings,
                          const std::string& startDir);
