// What the tray menu's "Оф. Сайт" opens.
#pragma once

#include <string>
#include <vector>

namespace shell {

// The configured web page when there is one, else the first of `localFiles` that exists
// (an absolute path), else an empty string.
std::string PageToOpen(const std::string& configured, const std::vector<std::string>& localFiles);

} // namespace shell
