/*
 * Tests two steps of the update request: `UpdateRequest::resolve` turns a redirect's reference
 * into the next address against the current one, and `ProxyRoute::choose` picks a proxy from
 * environment variables and lists the host and port pairs that must be looked up. The resolution
 * table is checked in one loop, each failure tagged with its reference. The proxy cases are
 * value-parameterised rows, each its own named test. Each row's environment is a map that a lambda
 * turns into a getenv-like lookup.
 */
#include <processor/ProxyRoute.h>
#include <processor/UpdateRequest.h>

#include <gtest/gtest.h>

#include <map>

// Where the update request goes next: a redirect's target, and the proxy the environment
// names.
namespace
{
    // One reference and the absolute text it must resolve to against the fixed base of the loop
    // below.
    struct Resolution
    {
        const char* reference;
        const char* expected;
    };

    // RFC 3986, section 5.4: every normal and abnormal example, from its base
    // "http://a/b/c/d;p?q" (the fragments dropped, as a request never sends them).
    const Resolution rfcExamples[] = {
        { "g:h", "g:h" },
        { "g", "http://a/b/c/g" },
        { "./g", "http://a/b/c/g" },
        { "g/", "http://a/b/c/g/" },
        { "/g", "http://a/g" },
        { "//g", "http://g" },
        { "?y", "http://a/b/c/d;p?y" },
        { "g?y", "http://a/b/c/g?y" },
        { "#s", "http://a/b/c/d;p?q" },
        { "g#s", "http://a/b/c/g" },
        { "g?y#s", "http://a/b/c/g?y" },
        { ";x", "http://a/b/c/;x" },
        { "g;x", "http://a/b/c/g;x" },
        { "g;x?y#s", "http://a/b/c/g;x?y" },
        { "", "http://a/b/c/d;p?q" },
        { ".", "http://a/b/c/" },
        { "./", "http://a/b/c/" },
        { "..", "http://a/b/" },
        { "../", "http://a/b/" },
        { "../g", "http://a/b/g" },
        { "../..", "http://a/" },
        { "../../", "http://a/" },
        { "../../g", "http://a/g" },
        { "../../../g", "http://a/g" },
        { "../../../../g", "http://a/g" },
        { "/./g", "http://a/g" },
        { "/../g", "http://a/g" },
        { "g.", "http://a/b/c/g." },
        { ".g", "http://a/b/c/.g" },
        { "g..", "http://a/b/c/g.." },
        { "..g", "http://a/b/c/..g" },
        { "./../g", "http://a/b/g" },
        { "./g/.", "http://a/b/c/g/" },
        { "g/./h", "http://a/b/c/g/h" },
        { "g/../h", "http://a/b/c/h" },
        { "g;x=1/./y", "http://a/b/c/g;x=1/y" },
        { "g;x=1/../y", "http://a/b/c/y" },
        { "g?y/./x", "http://a/b/c/g?y/./x" },
        { "g?y/../x", "http://a/b/c/g?y/../x" },
        { "http:g", "http:g" },
    };
}

TEST (RedirectTarget, ResolvesEveryExampleOfTheUriStandard)
{
    // Streaming the reference names the failing row, since one test covers all forty examples.
    for (const auto& example : rfcExamples)
        EXPECT_EQ (UpdateRequest::resolve ("http://a/b/c/d;p?q", example.reference), example.expected) << example.reference;
}

// A relative reference takes the base's scheme, and a path-only reference keeps the base's
// authority with its port as well.
TEST (RedirectTarget, KeepsTheSchemeAndPortOfARelativeRedirect)
{
    const auto base = std::string ("https://updates.kelvra.test:8443/kelvra_update.php?v=2.6.6");

    EXPECT_EQ (UpdateRequest::resolve (base, "/hop1"), "https://updates.kelvra.test:8443/hop1");
    // A network-path reference replaces the whole authority, so port 8443 is dropped while "https"
    // is kept.
    EXPECT_EQ (UpdateRequest::resolve (base, "//mirror.kelvra.test/k?v=1"), "https://mirror.kelvra.test/k?v=1");
    // An absolute reference comes back as sent, its scheme's upper case included.
    EXPECT_EQ (UpdateRequest::resolve (base, "HTTP://mirror.kelvra.test/"), "HTTP://mirror.kelvra.test/");
}

//==============================================================================
namespace
{
    using Variables = std::map<std::string, std::string>;

    // One environment and the route it must give for a request to `host` on port 443.
    struct RouteCase
    {
        const char* name;
        const char* scheme;
        const char* host;
        Variables environment;
        // An empty text means no proxy, and then the only lookup is the target itself.
        const char* expectedProxy;                  // null: the environment's proxy cannot be used
        // Compared in order: a socks5 proxy lists the proxy first and then the target, while
        // socks5h lists the proxy alone.
        std::vector<ProxyRoute::Endpoint> expectedLookups;
    };

    const RouteCase routeCases[] = {
        { "NoVariable", "https", "u.test", {}, "", { { "u.test", 443 } } },
        { "SchemesOwnVariable", "https", "u.test", { { "https_proxy", "http://p.test:3128" } }, "http://p.test:3128", { { "p.test", 3128 } } },
        { "UpperCaseVariable", "https", "u.test", { { "HTTPS_PROXY", "p.test:8080" } }, "p.test:8080", { { "p.test", 8080 } } },
        { "LowerCaseWins", "https", "u.test", { { "https_proxy", "a.test:1" }, { "HTTPS_PROXY", "b.test:2" } }, "a.test:1", { { "a.test", 1 } } },
        { "UpperCaseHttpProxyIgnored", "http", "u.test", { { "HTTP_PROXY", "p.test:1" } }, "", { { "u.test", 443 } } },
        { "AllProxyAfterTheScheme", "https", "u.test", { { "all_proxy", "p.test:9" } }, "p.test:9", { { "p.test", 9 } } },
        { "EmptyVariableIsUnset", "https", "u.test", { { "https_proxy", "" }, { "all_proxy", "p.test:9" } }, "p.test:9", { { "p.test", 9 } } },
        { "DefaultProxyPort", "https", "u.test", { { "https_proxy", "p.test" } }, "p.test", { { "p.test", 1080 } } },
        { "HttpsProxyDefaultPort", "https", "u.test", { { "https_proxy", "https://p.test" } }, "https://p.test", { { "p.test", 443 } } },
        { "Socks5LooksUpTheTargetToo", "https", "u.test", { { "https_proxy", "socks5://p.test:1080" } }, "socks5://p.test:1080",
          { { "p.test", 1080 }, { "u.test", 443 } } },
        { "Socks5hDoesNot", "https", "u.test", { { "https_proxy", "socks5h://p.test:1080" } }, "socks5h://p.test:1080", { { "p.test", 1080 } } },
        { "UnknownProxyScheme", "https", "u.test", { { "https_proxy", "gopher://p.test" } }, nullptr, {} },
        { "NoProxyStar", "https", "u.test", { { "https_proxy", "p.test:1" }, { "no_proxy", "*" } }, "", { { "u.test", 443 } } },
        { "NoProxyDomain", "https", "a.u.test", { { "https_proxy", "p.test:1" }, { "NO_PROXY", "x.test, .U.TEST" } }, "", { { "a.u.test", 443 } } },
        { "NoProxyNotASuffixOfALabel", "https", "nu.test", { { "https_proxy", "p.test:1" }, { "no_proxy", "u.test" } }, "p.test:1", { { "p.test", 1 } } },
        { "NoProxyTrailingDot", "https", "u.test.", { { "https_proxy", "p.test:1" }, { "no_proxy", "u.test" } }, "", { { "u.test.", 443 } } },
        { "NoProxyNetwork", "https", "10.1.2.3", { { "https_proxy", "p.test:1" }, { "no_proxy", "10.0.0.0/8" } }, "", { { "10.1.2.3", 443 } } },
        { "NoProxyOtherNetwork", "https", "11.1.2.3", { { "https_proxy", "p.test:1" }, { "no_proxy", "10.0.0.0/8" } }, "p.test:1", { { "p.test", 1 } } },
        { "NoProxyIpv6", "https", "[::1]", { { "https_proxy", "p.test:1" }, { "no_proxy", "::1" } }, "", { { "[::1]", 443 } } },
    };

    // Prints a row by its name only, so that a failure message shows that name rather than the map
    // and vector members.
    void PrintTo (const RouteCase& row, std::ostream* stream)
    {
        *stream << row.name;
    }

    class Route : public testing::TestWithParam<RouteCase>
    {
    };
}

// The proxy is the one libcurl itself would take from the environment, and the names to look
// up are those of the hosts it will need.
TEST_P (Route, FollowsLibcurlsRulesForTheEnvironment)
{
    const auto& row = GetParam();
    // The lambda stands in for getenv: null for an unset name, else a pointer into the row, which
    // lives as long as the static table.
    const auto route = ProxyRoute::choose ({ row.scheme, { row.host, 443 } }, [&row] (const char* name) -> const char*
    {
        const auto found = row.environment.find (name);
        return found != row.environment.end() ? found->second.c_str() : nullptr;
    });

    // No route at all is the expected outcome only for a proxy scheme that cannot be used, such as
    // "gopher".
    ASSERT_EQ (route.has_value(), row.expectedProxy != nullptr);

    if (! route)
        return;

    EXPECT_EQ (route->proxy, row.expectedProxy);
    // Asserted rather than expected, so the loop below never indexes past the shorter list.
    ASSERT_EQ (route->endpointsToLookUp.size(), row.expectedLookups.size());

    for (size_t i = 0; i < row.expectedLookups.size(); ++i)
    {
        EXPECT_EQ (route->endpointsToLookUp[i].host, row.expectedLookups[i].host);
        EXPECT_EQ (route->endpointsToLookUp[i].port, row.expectedLookups[i].port);
    }
}

// Each instance is named after its row, so row names must stay unique and be letters and digits
// only.
INSTANTIATE_TEST_SUITE_P (Proxy, Route, testing::ValuesIn (routeCases),
                          [] (const auto& row) { return std::string (row.param.name); });
