// The user's home folder.
#pragma once

#include <string>

namespace shell {

// $HOME when set, else the account's home from the user database; empty when neither is known.
std::string HomeDir();

} // namespace shell
