#include <LoopbackHttpServer.h>
#include <TestUpdateEndpoint.h>

#include <processor/KelvraAudioProcessor.h>

#include <gtest/gtest.h>

// The update check through the framework's Windows network code (WinINet), against servers
// on the loopback address: the Linux build's tests cover the same check through curl.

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
