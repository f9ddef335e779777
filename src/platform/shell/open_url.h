// Opening a web address in the user's default browser.
#pragma once

#include <string>

namespace shell {

// Hands the address (or an absolute file path) to the desktop; failures, a missing browser
// included, are the desktop's business and are not reported. An empty address does nothing.
void OpenUrl(const std::string& url);

} // namespace shell
