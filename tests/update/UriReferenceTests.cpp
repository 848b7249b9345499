/*
 * Tests `UriReference` and `ResponseHead`. `UriReference` splits a reference into scheme,
 * authority, path and query and rebuilds the text from them. It also resolves a reference against
 * a base, and it must do so for any bytes and for megabyte inputs on a small thread stack.
 * `ResponseHead` is fed one response line at a time with that line's status. It must report
 * completion only at the end of a final head and keep that head's first Location. The shared
 * helpers come from the update test support header.
 */
#include "UpdateTestSupport.h"

#include <processor/ResponseHead.h>
#include <processor/UriReference.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// What the update request reads from a server's answer: the head's lines, and the Location that
// says where it goes next.
namespace
{
    using namespace update;

    // Splits both texts, resolves the reference's parts against the base's, and rebuilds text,
    // which leaves out any fragment.
    std::string resolve (const std::string& base, const std::string& reference)
    {
        return UriReference::split (reference).resolvedAgainst (UriReference::split (base)).text();
    }

    // One reference and the text it must resolve to against the fixed base of the loop below.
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
    for (const auto& example : rfcExamples)
        EXPECT_EQ (resolve ("http://a/b/c/d;p?q", example.reference), example.expected) << example.reference;
}

// A relative reference takes the base's scheme, and a path-only one also keeps the base's
// authority and port.
TEST (RedirectTarget, KeepsTheSchemeAndPortOfARelativeRedirect)
{
    const auto base = std::string ("https://updates.kelvra.test:8443/kelvra_update.php?v=2.6.6");

    EXPECT_EQ (resolve (base, "/hop1"), "https://updates.kelvra.test:8443/hop1");
    // A network-path reference replaces the whole authority, so port 8443 is dropped while "https"
    // is kept.
    EXPECT_EQ (resolve (base, "//mirror.kelvra.test/k?v=1"), "https://mirror.kelvra.test/k?v=1");
    EXPECT_EQ (resolve (base, "HTTP://mirror.kelvra.test/"), "HTTP://mirror.kelvra.test/");
}


//==============================================================================
namespace
{
    // The optional members tell a missing part from an empty one: "//?" has an empty authority and
    // an empty query, while "" has neither.
    struct Split
    {
        const char* name;
        std::string text;
        std::optional<std::string> scheme, authority;
        std::string path;
        std::optional<std::string> query;
    };

    // "AnyBytes" is built with explicit lengths so its NUL bytes stay inside the strings: 13 bytes
    // of text, and a scheme of 6 bytes ending in 0xff. A leading colon gives no scheme, because a
    // scheme cannot be empty. A slash before the colon makes the whole text a path.
    const Split splits[] = {
        { "Full", "https://u:p@[::1]:8443/a/b?q=1#f", "https", "u:p@[::1]:8443", "/a/b", "q=1" },
        { "Empty", "", {}, {}, "", {} },
        { "ColonFirstIsNoScheme", ":x/y", {}, {}, ":x/y", {} },
        { "SlashBeforeColon", "a/b:c", {}, {}, "a/b:c", {} },
        { "EmptyAuthorityAndQuery", "//?", {}, "", "", "" },
        { "FragmentOnly", "#a?b", {}, {}, "", {} },
        { "AnyBytes", std::string ("x\n\r\x01\0\xff:/p\n?\0#", 13), std::string ("x\n\r\x01\0\xff", 6), {}, "/p\n", std::string (1, '\0') },
    };

    // Prints a row by its name only, so that failure messages name the case.
    void PrintTo (const Split& row, std::ostream* stream) { *stream << row.name; }

    class UriSplit : public testing::TestWithParam<Split>
    {
    };
}

// The parts are those of RFC 3986's Appendix B for any bytes, and they make the text again but
// for its fragment.
TEST_P (UriSplit, GivesTheStandardsPartsAndMakesTheTextAgain)
{
    const auto& row = GetParam();
    const auto parts = UriReference::split (row.text);

    EXPECT_EQ (parts.scheme, row.scheme);
    EXPECT_EQ (parts.authority, row.authority);
    EXPECT_EQ (parts.path, row.path);
    EXPECT_EQ (parts.query, row.query);
    // When there is no '#', find returns npos and substr keeps the whole text.
    EXPECT_EQ (parts.text(), row.text.substr (0, row.text.find ('#')));
}

// Each instance is named after its row, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P (RedirectTarget, UriSplit, testing::ValuesIn (splits),
                          [] (const auto& row) { return std::string (row.param.name); });

// On a stack of a host's usual size, far too small for recursion that grows with the input.
TEST (RedirectTarget, ResolvesAMegabyteOnAOneMegabyteStack)
{
    // 100000 "s/" segments, each cancelled by one of the 100000 "../" that follow, then "g?" and
    // 300000 'q's: 800002 bytes that must reduce to the base's "/a/" plus "g".
    const auto segments = repeated ("s/", 100000) + repeated ("../", 100000) + "g?" + repeated ("q", 300000);
    std::string target;

    {
        // 1 << 20 is 1048576 bytes. The default stays changed only until this block ends, after
        // the thread has been joined.
        const ScopedThreadStack hosts (1 << 20);
        // Only a thread started while the default is changed gets the small stack, so the
        // resolution runs on its own thread.
        std::thread ([&] { target = resolve ("https://h/a/b", segments); }).join();
    }

    EXPECT_EQ (target, "https://h/a/g?" + repeated ("q", 300000));
}

//==============================================================================
namespace
{
    // A line as the server sent it, with the status of the response it belongs to, as `take`
    // receives it.
    struct HeadLine
    {
        std::string text;
        long status;
    };

    struct HeadCase
    {
        const char* name;
        std::vector<HeadLine> lines;
        bool expectedComplete;
        std::string expectedLocation;
    };

    // "InterimHeadPassedOver": the 100 head ends but is interim, so its Location is dropped, and
    // the 202 head never ends, so the head is incomplete. "FirstLocationCounts" shows that a bare
    // "\n" also ends a head. "NothingAfterTheEnd" shows that lines after the final head are
    // ignored.
    const HeadCase headCases[] = {
        { "FinalHead", { { "HTTP/1.1 302 Found\r\n", 302 }, { "Location: https://m/x\r\n", 302 }, { "\r\n", 302 } }, true, "https://m/x" },
        { "NameInAnyCaseValueTrimmed", { { "LOCATION: \t /x \t\r\n", 301 }, { "\r\n", 301 } }, true, "/x" },
        { "FirstLocationCounts", { { "Location: /a\r\n", 302 }, { "location: /b\r\n", 302 }, { "\n", 302 } }, true, "/a" },
        { "OtherNamesAreNotLocation", { { "Locations: /a\r\n", 302 }, { "X-Location: /b\r\n", 302 }, { "\r\n", 302 } }, true, "" },
        { "InterimHeadPassedOver", { { "HTTP/1.1 100 Continue\r\n", 100 }, { "Location: /a\r\n", 100 }, { "\r\n", 100 }, { "HTTP/1.1 202 Accepted\r\n", 202 } }, false, "" },
        { "FinalHeadAfterAnInterimOne", { { "Location: /a\r\n", 103 }, { "\r\n", 103 }, { "Location: /b\r\n", 307 }, { "\r\n", 307 } }, true, "/b" },
        { "NothingAfterTheEnd", { { "\r\n", 200 }, { "Location: /trailer\r\n", 200 } }, true, "" },
        { "BytesKeptAsSent", { { std::string ("Location: /a\0b\x01\r\n", 17), 302 }, { "\r\n", 302 } }, true, std::string ("/a\0b\x01", 5) },
    };

    // Prints a row by its name only, so that failure messages name the case.
    void PrintTo (const HeadCase& row, std::ostream* stream) { *stream << row.name; }

    class AnswerHead : public testing::TestWithParam<HeadCase>
    {
    };
}

TEST_P (AnswerHead, EndsWithTheFinalHeadAndKeepsItsLocation)
{
    const auto& row = GetParam();
    ResponseHead head;

    // Lines are fed in order, as they arrive, and each carries its head's status, which decides
    // whether that head is interim.
    for (const auto& line : row.lines)
        head.take (line.text, line.status);

    EXPECT_EQ (head.isComplete(), row.expectedComplete);
    EXPECT_EQ (head.location(), row.expectedLocation);
}

// Each instance is named after its row, so names must stay unique identifiers.
INSTANTIATE_TEST_SUITE_P (RedirectTarget, AnswerHead, testing::ValuesIn (headCases),
                          [] (const auto& row) { return std::string (row.param.name); });
