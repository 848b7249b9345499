#include <LoopbackHttpServer.h>
#include <TestUpdateEndpoint.h>

#include <processor/KelvraAudioProcessor.h>

#include <gtest/gtest.h>

#include <functional>

// The update check through the framework's Windows network code (WinINet), against servers
// on the loopback address: the Linux build's tests cover the same check through libcurl.

namespace
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    using Reply = LoopbackHttpServer::Reply;

    struct AnswerCase
    {
        const char* name;
        int status;
        bool expectedFlag;
    };

    const AnswerCase answerCases[] = {
        { "Status202", 202, true },
        { "Status200", 200, false },
        { "Status404", 404, false },
    };

    void PrintTo (const AnswerCase& answer, std::ostream* stream) { *stream << answer.name; }

    class WinInetAnswer : public testing::TestWithParam<AnswerCase>
    {
    };
}

TEST_P (WinInetAnswer, SetsTheFlagExactlyForA202)
{
    const auto status = GetParam().status;
    LoopbackHttpServer server ([status] (int) { return std::optional<Reply> (Reply { status, {}, {} }); });
    aimUpdateCheckAt (server.updateAddress());

    KelvraAudioProcessor processor;
    processor.waitForUpdateCheck();
    EXPECT_EQ (processor.isUpdateAvailable(), GetParam().expectedFlag);

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests.front().requestLine, "GET /kelvra_update.php?v=2.6.6 HTTP/1.1");
    EXPECT_EQ (requests.front().bytesAfterHeaders, 0u);
}

INSTANTIATE_TEST_SUITE_P (UpdateCheck, WinInetAnswer, testing::ValuesIn (answerCases),
                          [] (const testing::TestParamInfo<AnswerCase>& row) { return std::string (row.param.name); });

// A server that never answers and hangs up after 3 s: no answer is no update, and the check
// ends with the connection.
TEST (WinInetUpdateCheck, ASilentServerThatHangsUpMeansNoUpdate)
{
    LoopbackHttpServer server ([] (int) { return std::optional<Reply>(); }, {}, 3s);
    aimUpdateCheckAt (server.updateAddress());

    const auto start = Clock::now();
    KelvraAudioProcessor processor;
    ASSERT_TRUE (server.waitForRequests (1, 2s));
    processor.waitForUpdateCheck();

    EXPECT_FALSE (processor.isUpdateAvailable());
    EXPECT_LT (Clock::now() - start, 5s);
}

namespace
{
    struct RedirectCase
    {
        const char* name;
        int redirects;
        bool lastLeavesTheScheme; // the last redirect leads to https:// on another port
        bool expectedFlag;
        size_t expectedRequests;
    };

    const RedirectCase redirectCases[] = {
        { "FiveRedirectsThen202", 5, false, true, 6 },
        { "SixRedirectsThen202", 6, false, false, 6 },
        { "RedirectLeavingTheSchemeIsRefused", 1, true, false, 1 },
    };

    void PrintTo (const RedirectCase& row, std::ostream* stream) { *stream << row.name; }

    class WinInetRedirect : public testing::TestWithParam<RedirectCase>
    {
    };
}

// The check follows redirects itself, not the framework's client: at most five, none of them
// out of the first address's scheme.
TEST_P (WinInetRedirect, FollowsAtMostFiveWithinTheScheme)
{
    const auto& row = GetParam();
    LoopbackHttpServer elsewhere ([] (int) { return std::optional<Reply> (Reply { 202, {}, {} }); });
    const auto elsewhereAddress = "https://127.0.0.1:" + std::to_string (elsewhere.port()) + "/kelvra_update.php";

    LoopbackHttpServer server ([&] (int index) -> std::optional<Reply>
    {
        if (index + 1 == row.redirects && row.lastLeavesTheScheme)
            return Reply { 302, {}, elsewhereAddress };

        if (index < row.redirects)
            return Reply { 302, {}, "/hop" + std::to_string (index + 1) };

        return Reply { 202, {}, {} };
    });

    aimUpdateCheckAt (server.updateAddress());
    KelvraAudioProcessor processor;
    processor.waitForUpdateCheck();

    EXPECT_EQ (processor.isUpdateAvailable(), row.expectedFlag);
    EXPECT_EQ (server.requests().size(), row.expectedRequests);
    EXPECT_EQ (elsewhere.connectionsAccepted(), 0);
}

INSTANTIATE_TEST_SUITE_P (UpdateCheck, WinInetRedirect, testing::ValuesIn (redirectCases),
                          [] (const testing::TestParamInfo<RedirectCase>& row) { return std::string (row.param.name); });

namespace
{
    // A hostile server's first answer: a redirect whose Location, given the address of the
    // server's own update file, is made to break or mislead the client; later requests get 202.
    // The result is nothing where it depends on how much of a header line the system's client
    // hands over: wine's WinINet keeps the first 4 KB, and the check follows the address cut
    // there.
    struct LocationCase
    {
        const char* name;
        std::function<std::string (const std::string& ownAddress)> location;
        std::optional<bool> expectedFlag;
    };

    std::string ofLength (const std::string& address, size_t length)
    {
        const auto padded = address + "?pad=";
        return padded + std::string (length - padded.size(), 'a');
    }

    std::string repeated (const std::string& text, int times)
    {
        std::string all;

        for (int i = 0; i < times; ++i)
            all += text;

        return all;
    }

    // The test program's threads have 1 MB stacks (see CMakeLists.txt), as in hosts built with
    // the system's compiler, so the 4 KB case shows whether reading a Location takes stack in
    // proportion to its length. Nothing listens on the IPv6 loopback address here. The
    // framework's client ends the header text at a NUL, so the address before it is followed.
    const LocationCase locationCases[] = {
        { "LocationOf100KB", [] (const std::string& own) { return ofLength (own, 100 << 10); }, {} },
        { "LocationOf20KB", [] (const std::string& own) { return ofLength (own, 20 << 10); }, {} },
        { "LocationOf4KB", [] (const std::string& own) { return ofLength (own, 4 << 10); }, true },
        { "LocationWithUserInfo", [] (const std::string& own) { return "http://kelvra:secret@" + own.substr (7); }, true },
        { "LocationWithIpv6Literal", [] (const std::string&) { return std::string ("http://[::1]:9/kelvra_update.php"); }, false },
        { "LocationWithNonAsciiHost", [] (const std::string&) { return std::string ("http://m\xc3\xafrror.kelvra.test/"); }, false },
        { "LocationWithControlByte", [] (const std::string& own) { return own + "\x01"; }, false },
        { "LocationWithNulByte", [] (const std::string& own) { return own + std::string (1, '\0') + "/../elsewhere"; }, true },
        { "LocationWithManyDotSegments", [] (const std::string&) { return repeated ("../", 1000) + "kelvra_update.php?v=2.6.6"; }, true },
    };

    void PrintTo (const LocationCase& row, std::ostream* stream) { *stream << row.name; }

    class WinInetHostileLocation : public testing::TestWithParam<LocationCase>
    {
    };
}

// Whatever the Location, the host lives on, the check ends by itself, and it never asks for a
// target longer than it follows.
TEST_P (WinInetHostileLocation, NeitherEndsNorHoldsTheHost)
{
    const auto& row = GetParam();
    std::string ownAddress;
    LoopbackHttpServer server ([&] (int index)
    {
        return std::optional<Reply> (index == 0 ? Reply { 302, {}, row.location (ownAddress) } : Reply { 202, {}, {} });
    });
    ownAddress = server.updateAddress();
    aimUpdateCheckAt (ownAddress);

    const auto start = Clock::now();
    KelvraAudioProcessor processor;
    processor.waitForUpdateCheck();
    EXPECT_LT (Clock::now() - start, 8s);

    const auto requests = server.requests();

    if (row.expectedFlag)
    {
        EXPECT_EQ (processor.isUpdateAvailable(), *row.expectedFlag);
        EXPECT_EQ (requests.size(), *row.expectedFlag ? 2u : 1u);
    }

    for (const auto& request : requests)
        EXPECT_LE (request.requestLine.size(), UpdateRequest::maxLocationLength);
}

INSTANTIATE_TEST_SUITE_P (UpdateCheck, WinInetHostileLocation, testing::ValuesIn (locationCases),
                          [] (const testing::TestParamInfo<LocationCase>& row) { return std::string (row.param.name); });
