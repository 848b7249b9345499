/*
 * Splits a URI reference into scheme, authority, path and query, rebuilds its text, and resolves
 * it against a base. split takes each part off the front of a string_view in turn, so each part
 * sees only what the earlier ones left. resolvedAgainst picks or merges the path, strips its dot
 * segments, and inherits the base's scheme and authority where the reference lacks them.
 */
#include "UriReference.h"

#include <algorithm>
#include <cctype>

namespace
{
    // Returns the text up to the first delimiter, or all of it when none occurs, and leaves text
    // starting at that delimiter so the caller can test which one stopped the cut.
    std::string_view cutBefore (std::string_view& text, const char* delimiters)
    {
        const auto end = std::min (text.find_first_of (delimiters), text.size());
        const auto part = text.substr (0, end);
        text.remove_prefix (end);
        return part;
    }

    bool startsWith (std::string_view text, std::string_view prefix)
    {
        return text.substr (0, prefix.size()) == prefix;
    }

    // RFC 3986, section 5.2.4, in one pass over the input: each step looks at the start of what
    // is left and moves past it; a removed segment comes off the end of the output.
    std::string withoutDotSegments (std::string_view in)
    {
        std::string out;

        // Erases from the last '/' onwards, so "/a/b" becomes "/a"; output with no slash is
        // emptied.
        const auto dropLastSegment = [&out]
        {
            const auto slash = out.rfind ('/');
            out.erase (slash == std::string::npos ? 0 : slash);
        };

        // Trace of "/a/b/../c": "/a" and "/b" are copied, "/../c" turns into "/c" and drops "/b",
        // then "/c" is copied, giving "/a/c".
        while (! in.empty())
        {
            if (startsWith (in, "../"))
                in.remove_prefix (3);
            else if (startsWith (in, "./") || startsWith (in, "/./"))
                in.remove_prefix (2);
            else if (in == "/.")
                in = "/";
            else if (startsWith (in, "/../") || in == "/..")
            {
                in = in.size() == 3 ? std::string_view ("/") : in.substr (3);
                dropLastSegment();
            }
            else if (in == "." || in == "..")
                in = {};
            else
            {
                // The search starts at 1 so that a leading '/' moves with its segment.
                const auto end = std::min (in.find ('/', 1), in.size());
                out.append (in.substr (0, end));
                in.remove_prefix (end);
            }
        }

        return out;
    }

    // A base path "/dir/page" with "next" gives "/dir/next"; a base path without any slash gives
    // the reference's path alone.
    std::string merged (const UriReference& base, const std::string& path)
    {
        if (base.authority && base.path.empty())
            return "/" + path;

        const auto slash = base.path.rfind ('/');
        return slash == std::string::npos ? path : base.path.substr (0, slash + 1) + path;
    }

    // An empty part still counts as present, so "x?" keeps an empty query that text() writes back
    // as "?".
    std::optional<std::string> present (std::string_view part)
    {
        return std::string (part);
    }
}

UriReference UriReference::split (std::string_view text)
{
    UriReference parts;

    // A scheme is what comes before the first ':', when no '/', '?' or '#' comes first.
    if (const auto colon = text.find_first_of (":/?#"); colon != std::string_view::npos && colon > 0 && text[colon] == ':')
    {
        parts.scheme = present (text.substr (0, colon));
        text.remove_prefix (colon + 1);
    }

    if (startsWith (text, "//"))
    {
        text.remove_prefix (2);
        parts.authority = present (cutBefore (text, "/?#"));
    }

    // Whatever follows a '#' is never read.
    parts.path = std::string (cutBefore (text, "?#"));

    if (startsWith (text, "?"))
    {
        text.remove_prefix (1);
        parts.query = present (cutBefore (text, "#"));
    }

    return parts;
}

std::string UriReference::text() const
{
    return (scheme ? *scheme + ":" : "") + (authority ? "//" + *authority : "") + path + (query ? "?" + *query : "");
}

std::string UriReference::schemeOf (std::string_view address)
{
    // The lower-casing below makes "HTTPS:" and "https:" compare equal.
    auto scheme = split (address).scheme.value_or ("");
    std::transform (scheme.begin(), scheme.end(), scheme.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    return scheme;
}

UriReference UriReference::resolvedAgainst (const UriReference& base) const
{
    auto target = *this;

    if (scheme || authority)
        target.path = withoutDotSegments (path);
    else if (path.empty())
        target = { {}, {}, base.path, query ? query : base.query };
    else
        target.path = withoutDotSegments (path.front() == '/' ? path : merged (base, path));

    if (! scheme)
    {
        target.scheme = base.scheme;

        // A reference like "//other/p" keeps its own authority and takes only the base's scheme.
        if (! authority)
            target.authority = base.authority;
    }

    return target;
}
