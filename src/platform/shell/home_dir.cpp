/*
 * Finds the home folder, trying an environment variable first and the user database after it.
 */
#include "platform/shell/home_dir.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace shell {

std::string HomeDir() {
    // An empty HOME counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

} // namespace shell
