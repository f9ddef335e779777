// Finding the directory's servers as its operators ask: the name all.api.radio-browser.info
// resolves to the servers running now, and each address's own name (its reverse lookup) is the
// host to speak https to, since the certificates are issued for those names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta::directory {

inline constexpr char kDirectoryServersName[] = "all.api.radio-browser.info";

struct TNameResolver {
    // The addresses a host name resolves to, as text ("192.0.2.7", "2001:db8::7").
    std::function<std::vector<std::string>(const std::string& host)> Addresses;
    // The host name an address resolves back to; nothing when it has none.
    std::function<std::optional<std::string>(const std::string& address)> NameOf;
};

// The system's resolver (getaddrinfo, getnameinfo). Blocking: call it off the GUI thread.
TNameResolver SystemResolver();

// Base URLs "https://<name>" of the servers behind `name`, each once, in random order so the
// load spreads; addresses without a name of their own are left out.
std::vector<std::string> DiscoverDirectoryServers(const TNameResolver& resolver,
                                                  std::string_view name = kDirectoryServersName);

} // namespace orvanta::directory
