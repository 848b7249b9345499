#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The way libcurl is to take to a host: directly, or through the proxy that the environment
// names, chosen by libcurl's own rules (the scheme's variable, all_proxy, no_proxy). The request
// sets it explicitly, so that it knows which host names the connection needs and can look them
// up itself before libcurl starts.
struct ProxyRoute
{
    struct Endpoint
    {
        std::string host;
        int port = 0;
    };

    // For CURLOPT_PROXY: the proxy as the environment gives it, empty for a direct connection.
    std::string proxy;

    // The host and port libcurl connects to first, and those whose names it needs as well.
    std::vector<Endpoint> endpointsToLookUp;

    // An address's scheme, host and port (the scheme's own when none is given), as libcurl
    // reads them; nothing for an address it cannot read.
    struct Target
    {
        std::string scheme;
        Endpoint endpoint;
    };

    static std::optional<Target> targetOf (const std::string& address);

    // An IPv4 address, or an IPv6 one in brackets: libcurl takes it as it stands, without a lookup.
    static bool isAddress (const std::string& host);

    // Reads a variable of the environment; null when it is not set.
    using Environment = std::function<const char* (const char* name)>;

    // Nothing when the environment names a proxy that libcurl cannot use.
    static std::optional<ProxyRoute> choose (const Target& target, const Environment& environment);
};
