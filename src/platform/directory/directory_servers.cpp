#include "platform/directory/directory_servers.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

namespace orvanta::directory {

namespace {

std::vector<std::string> SystemAddresses(const std::string& host) {
    addrinfo hints{};
    // AF_UNSPEC returns IPv4 and IPv6 addresses alike; SOCK_STREAM keeps each address from being
    // listed again for other socket types.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A failed lookup yields an empty list, so discovery then finds no servers.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return {};
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    std::vector<std::string> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        char text[NI_MAXHOST] = {};
        // NI_NUMERICHOST renders the address as text without a lookup; an entry that cannot be
        // rendered is skipped.
        if (::getnameinfo(a->ai_addr, a->ai_addrlen, text, sizeof(text), nullptr, 0,
                          NI_NUMERICHOST) == 0)
            addresses.emplace_back(text);
    }
    return addresses;
}

std::optional<std::string> SystemNameOf(const std::string& address) {
    addrinfo hints{};
    // AI_NUMERICHOST parses the text as an address only and never queries DNS for it.
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(address.c_str(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a reverse name fail, rather than come back as its own
    // numeric text.
    if (::getnameinfo(found->ai_addr, found->ai_addrlen, name, sizeof(name), nullptr, 0,
                      NI_NAMEREQD) != 0)
        return std::nullopt;
    return std::string(name);
}

// A host name fit for a URL: letters, digits, dots and hyphens only, so a forged reverse
// record cannot add a path, a port or credentials.
bool IsPlainHostName(const std::string& name) {
    return !name.empty() && name.size() < 254 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    });
}

} // namespace

TNameResolver SystemResolver() {
    return {SystemAddresses, SystemNameOf};
}

std::vector<std::string> DiscoverDirectoryServers(const TNameResolver& resolver,
                                                  std::string_view name) {
    std::vector<std::string> servers;
    std::set<std::string> seen;
    for (const std::string& address : resolver.Addresses(std::string(name))) {
        std::optional<std::string> host = resolver.NameOf(address);
        if (!host)
            continue;
        // Trailing dots are dropped and the name is lower-cased, so "DE1.Example." and
        // "de1.example" count as one server.
        while (!host->empty() && host->back() == '.')
            host->pop_back();
        std::transform(host->begin(), host->end(), host->begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // insert().second is true only the first time a name is seen, so each host appears once.
        if (IsPlainHostName(*host) && seen.insert(*host).second)
            servers.push_back("https://" + *host);
    }
    // A new seed on each call gives a new order each time.
    std::shuffle(servers.begin(), servers.end(), std::mt19937(std::random_device{}()));
    return servers;
}

} // namespace orvanta::directory
