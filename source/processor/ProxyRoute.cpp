#include "ProxyRoute.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
    using Environment = ProxyRoute::Environment;

    // libcurl takes an empty variable as one that is not set.
    const char* variable (const Environment& environment, const std::string& name)
    {
        const auto* value = environment (name.c_str());
        return value != nullptr && *value != 0 ? value : nullptr;
    }

    std::string withCase (std::string text, int (*convert) (int))
    {
        std::transform (text.begin(), text.end(), text.begin(), [convert] (unsigned char c) { return (char) convert (c); });
        return text;
    }

    bool equalIgnoringCase (const std::string& a, const std::string& b)
    {
        return withCase (a, ::tolower) == withCase (b, ::tolower);
    }

    // An address inside "network[/bits]"; no bits, or 0, compare the whole address.
    bool isInNetwork (std::string address, std::string network)
    {
        const auto family = address.find (':') != std::string::npos ? AF_INET6 : AF_INET;
        const auto size = family == AF_INET ? 32u : 128u;
        auto bits = size;

        if (const auto slash = network.find ('/'); slash != std::string::npos)
        {
            bits = (unsigned) std::strtoul (network.c_str() + slash + 1, nullptr, 10);
            bits = bits == 0 ? size : bits;
            network.resize (slash);
        }

        unsigned char a[16] {}, n[16] {};

        if (bits > size || ::inet_pton (family, address.c_str(), a) != 1 || ::inet_pton (family, network.c_str(), n) != 1)
            return false;

        const auto whole = bits / 8, rest = bits % 8;
        return std::memcmp (a, n, whole) == 0 && (rest == 0 || ((a[whole] ^ n[whole]) >> (8 - rest)) == 0);
    }

    // A host name matches an entry that names it or a domain above it, ignoring case and a
    // leading or trailing dot; an address matches an entry that is the same address or a
    // network around it.
    bool matchesEntry (const std::string& host, bool isAddress, std::string entry)
    {
        if (isAddress)
            return isInNetwork (host, entry);

        if (! entry.empty() && entry.back() == '.')
            entry.pop_back();

        if (! entry.empty() && entry.front() == '.')
            entry.erase (0, 1);

        if (entry.empty() || entry.size() > host.size())
            return false;

        const auto tail = host.substr (host.size() - entry.size());
        return equalIgnoringCase (tail, entry) && (tail.size() == host.size() || host[host.size() - entry.size() - 1] == '.');
    }

    // libcurl's no_proxy list: "*" alone, or entries separated by commas or blanks.
    bool bypassesProxy (std::string host, const std::string& noProxy)
    {
        if (noProxy == "*")
            return true;

        if (host.empty())
            return false;

        const auto isAddress = ProxyRoute::isAddress (host);

        if (host.front() == '[')
            host = host.substr (1, host.find (']') - 1);
        else if (! isAddress && host.back() == '.')
            host.pop_back();

        for (size_t start = 0; start < noProxy.size();)
        {
            const auto end = std::min (noProxy.find_first_of (", \t", start), noProxy.size());

            if (end > start && matchesEntry (host, isAddress, noProxy.substr (start, end - start)))
                return true;

            start = end + 1;
        }

        return false;
    }

    // The scheme's own variable (its upper-case form too, but for http_proxy, which a web
    // server's environment can set from a request), then all_proxy.
    const char* proxyVariable (const std::string& scheme, const Environment& environment)
    {
        const auto name = withCase (scheme, ::tolower) + "_proxy";
        const auto* value = variable (environment, name);

        if (value == nullptr && name != "http_proxy")
            value = variable (environment, withCase (name, ::toupper));

        if (value == nullptr)
            value = variable (environment, "all_proxy");

        return value != nullptr ? value : variable (environment, "ALL_PROXY");
    }

    using Url = std::unique_ptr<CURLU, decltype (&curl_url_cleanup)>;

    std::string partOf (const Url& url, CURLUPart part, unsigned flags = 0)
    {
        char* text = nullptr;

        if (curl_url_get (url.get(), part, &text, flags) != CURLUE_OK)
            return {};

        std::string copy (text);
        curl_free (text);
        return copy;
    }

    // A proxy read as libcurl reads it: a scheme guessed when there is none (http, mostly) and
    // its port, 443 for an HTTPS proxy and 1080 for the others, when none is given.
    std::optional<ProxyRoute::Endpoint> parseProxy (const char* proxy, std::string& scheme)
    {
        Url url (curl_url(), &curl_url_cleanup);

        if (url == nullptr || curl_url_set (url.get(), CURLUPART_URL, proxy, CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) != CURLUE_OK)
            return {};

        scheme = withCase (partOf (url, CURLUPART_SCHEME), ::tolower);
        const auto port = partOf (url, CURLUPART_PORT);
        return ProxyRoute::Endpoint { partOf (url, CURLUPART_HOST, CURLU_URLDECODE),
                                      ! port.empty() ? std::atoi (port.c_str()) : scheme == "https" ? 443 : 1080 };
    }
}

std::optional<ProxyRoute::Target> ProxyRoute::targetOf (const std::string& address)
{
    Url url (curl_url(), &curl_url_cleanup);

    if (url == nullptr || curl_url_set (url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return {};

    return Target { partOf (url, CURLUPART_SCHEME),
                    { partOf (url, CURLUPART_HOST), std::atoi (partOf (url, CURLUPART_PORT, CURLU_DEFAULT_PORT).c_str()) } };
}

bool ProxyRoute::isAddress (const std::string& host)
{
    in_addr address {};
    return ! host.empty() && (host.front() == '[' || ::inet_pton (AF_INET, host.c_str(), &address) == 1);
}

std::optional<ProxyRoute> ProxyRoute::choose (const Target& target, const Environment& environment)
{
    const auto* noProxy = variable (environment, "no_proxy");
    noProxy = noProxy != nullptr ? noProxy : variable (environment, "NO_PROXY");

    const auto* proxy = proxyVariable (target.scheme, environment);

    if (proxy == nullptr || (noProxy != nullptr && bypassesProxy (target.endpoint.host, noProxy)))
        return ProxyRoute { {}, { target.endpoint } };

    std::string proxyScheme;
    const auto proxyEndpoint = parseProxy (proxy, proxyScheme);

    if (! proxyEndpoint)
        return {};

    // SOCKS4 and SOCKS5 take the target's address, which libcurl looks up; the others take
    // its name.
    if (proxyScheme == "socks4" || proxyScheme == "socks" || proxyScheme == "socks5")
        return ProxyRoute { proxy, { *proxyEndpoint, target.endpoint } };

    if (proxyScheme == "http" || proxyScheme == "https" || proxyScheme == "socks4a" || proxyScheme == "socks5h")
        return ProxyRoute { proxy, { *proxyEndpoint } };

    return {};
}
