#include "UpdateRequest.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <regex>

namespace
{
    bool isRedirect (const UpdateExchange::Answer& answer)
    {
        const auto s = answer.status;
        return (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && ! answer.location.empty();
    }

    // The parts of a URI reference, each present or not.
    struct Reference
    {
        std::optional<std::string> scheme, authority;
        std::string path;
        std::optional<std::string> query;
    };

    std::optional<std::string> partOf (const std::smatch& match, size_t group)
    {
        return match[group].matched ? std::optional<std::string> (match[group].str()) : std::nullopt;
    }

    Reference parse (const std::string& text)
    {
        static const std::regex uri (R"(^(([^:/?#]+):)?(//([^/?#]*))?([^?#]*)(\?([^#]*))?(#.*)?$)");
        std::smatch match;
        std::regex_match (text, match, uri);
        return { partOf (match, 2), partOf (match, 4), match[5].str(), partOf (match, 7) };
    }

    // "." and ".." segments taken out of a path.
    std::string withoutDotSegments (std::string in)
    {
        std::string out;

        const auto dropLastSegment = [&out]
        {
            const auto slash = out.rfind ('/');
            out.erase (slash == std::string::npos ? 0 : slash);
        };

        while (! in.empty())
        {
            if (in.rfind ("../", 0) == 0 || in.rfind ("./", 0) == 0)
                in.erase (0, in.find ('/') + 1);
            else if (in.rfind ("/./", 0) == 0 || in == "/.")
                in.replace (0, in == "/." ? 2 : 3, "/");
            else if (in.rfind ("/../", 0) == 0 || in == "/..")
            {
                in.replace (0, in == "/.." ? 3 : 4, "/");
                dropLastSegment();
            }
            else if (in == "." || in == "..")
                in.clear();
            else
            {
                const auto end = std::min (in.find ('/', 1), in.size());
                out += in.substr (0, end);
                in.erase (0, end);
            }
        }

        return out;
    }

    std::string merged (const Reference& base, const std::string& path)
    {
        if (base.authority && base.path.empty())
            return "/" + path;

        const auto slash = base.path.rfind ('/');
        return slash == std::string::npos ? path : base.path.substr (0, slash + 1) + path;
    }

    std::string text (const Reference& r)
    {
        return (r.scheme ? *r.scheme + ":" : "") + (r.authority ? "//" + *r.authority : "") + r.path + (r.query ? "?" + *r.query : "");
    }

    std::string lowerCase (std::string s)
    {
        std::transform (s.begin(), s.end(), s.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
        return s;
    }

    std::string schemeOf (const std::string& address)
    {
        return lowerCase (parse (address).scheme.value_or (""));
    }
}

UpdateRequest::UpdateRequest (std::string addressToAsk) : address (std::move (addressToAsk)) {}

int UpdateRequest::run()
{
    const auto scheme = schemeOf (address);
    auto next = address;

    for (int redirects = 0;; ++redirects)
    {
        const auto answer = exchange.ask (next);

        if (! answer)
            return 0;

        if (! isRedirect (*answer))
            return answer->status;

        next = resolve (next, answer->location);

        if (redirects == maxRedirects || schemeOf (next) != scheme)
            return 0;
    }
}

void UpdateRequest::cancel()
{
    exchange.cancel();
}

// RFC 3986, section 5.2.
std::string UpdateRequest::resolve (const std::string& base, const std::string& reference)
{
    const auto b = parse (base);
    auto r = parse (reference);

    if (r.scheme)
    {
        r.path = withoutDotSegments (r.path);
        return text (r);
    }

    if (r.authority)
        r.path = withoutDotSegments (r.path);
    else
    {
        if (r.path.empty())
            r = { {}, {}, b.path, r.query ? r.query : b.query };
        else
            r.path = withoutDotSegments (r.path.front() == '/' ? r.path : merged (b, r.path));

        r.authority = b.authority;
    }

    r.scheme = b.scheme;
    return text (r);
}
