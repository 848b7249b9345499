#pragma once

#include <optional>
#include <string>
#include <string_view>

// A URI reference in its parts, each present or not. The fragment is left out, since a request
// never sends it. Splitting takes any bytes and reads them once, without recursion, so that a
// server's answer of any length and content costs time and memory in proportion to its size.
struct UriReference
{
    std::optional<std::string> scheme, authority;
    std::string path;
    std::optional<std::string> query;

    // The parts as RFC 3986's Appendix B splits them.
    static UriReference split (std::string_view text);

    std::string text() const;

    // The scheme of an address in lower case, as schemes compare; empty when it has none.
    static std::string schemeOf (std::string_view address);

    // This reference resolved against the base, as a browser resolves a link (RFC 3986,
    // section 5.2).
    UriReference resolvedAgainst (const UriReference& base) const;
};
