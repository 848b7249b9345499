#include "UpdateTestSupport.h"

#include <LoopbackHttpServer.h>
#include <TestUpdateEndpoint.h>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>

// The update check against plain HTTP servers on the loopback address: which answers set the
// flag, and how the check lives with its instance. The HTTPS check in a network of its own is
// in UpdateNetworkTests.cpp.
namespace
{
    using namespace update;
    using Reply = LoopbackHttpServer::Reply;

    const auto checkTimeOut = 3000ms;

    LoopbackHttpServer::Responder always (int status)
    {
        return [status] (int) { return std::optional<Reply> (Reply { status, {}, {} }); };
    }

    //==============================================================================
    struct AnswerCase
    {
        const char* name;
        int status;
        const char* body;
        int redirects;
        bool answers;
        bool expectedFlag;
        size_t expectedRequests;
    };

    const AnswerCase answerCases[] = {
        { "Status202", 202, "", 0, true, true, 1 },
        { "Status200WithoutBody", 200, "", 0, true, false, 1 },
        { "Status200WithBody", 200, "2.7.0 is available", 0, true, false, 1 },
        { "Status204", 204, "", 0, true, false, 1 },
        { "Status404", 404, "", 0, true, false, 1 },
        { "Status500", 500, "", 0, true, false, 1 },
        { "FiveRedirectsThen202", 202, "", 5, true, true, 6 },
        { "SixRedirectsThen202", 202, "", 6, true, false, 6 },
        { "NeverAnswers", 0, "", 0, false, false, 1 },
    };

    void PrintTo (const AnswerCase& answer, std::ostream* stream)
    {
        *stream << answer.name;
    }

    LoopbackHttpServer::Responder responderFor (const AnswerCase& answer)
    {
        return [answer] (int index) -> std::optional<Reply>
        {
            if (! answer.answers)
                return {};

            if (index < answer.redirects)
                return Reply { 302, {}, "/hop" + std::to_string (index + 1) };

            return Reply { answer.status, answer.body, {} };
        };
    }

    class UpdateAnswer : public testing::TestWithParam<AnswerCase>
    {
    };
}

TEST_P (UpdateAnswer, SetsTheFlagExactlyForA202)
{
    const auto& answer = GetParam();
    LoopbackHttpServer server (responderFor (answer));
    aimUpdateCheckAt (server.updateAddress());

    EXPECT_EQ (checkResult(), answer.expectedFlag);

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), answer.expectedRequests);
    expectBodilessGetOfTheVersion (requests.front());
}

INSTANTIATE_TEST_SUITE_P (UpdateCheck, UpdateAnswer, testing::ValuesIn (answerCases),
                          [] (const testing::TestParamInfo<AnswerCase>& row) { return std::string (row.param.name); });

TEST (UpdateCheck, NoServerListeningGivesFalseWithoutWaitingForTheTimeOut)
{
    const RefusingPort refusing;
    ASSERT_NE (refusing.port, 0);
    aimUpdateCheckAt ("http://127.0.0.1:" + std::to_string (refusing.port) + "/kelvra_update.php");

    const auto start = Clock::now();
    EXPECT_FALSE (checkResult());
    EXPECT_LT (Clock::now() - start, checkTimeOut / 2);
}

// A host closing an instance does not wait for the network: the pending request is cancelled.
TEST (UpdateCheck, DestructionCancelsThePendingRequest)
{
    LoopbackHttpServer server ([] (int) { return std::optional<Reply>(); });
    aimUpdateCheckAt (server.updateAddress());

    auto processor = std::make_unique<KelvraAudioProcessor>();
    ASSERT_TRUE (server.waitForRequests (1, 5s));

    const auto start = Clock::now();
    processor.reset();
    const auto waited = millisecondsOf (Clock::now() - start);

    EXPECT_LT (waited, 1000);
    RecordProperty ("destructionMilliseconds", (int) waited);
    // The server never closes the connection before its lifetime ends: the client hung up.
    EXPECT_TRUE (server.waitForHangUps (1, 2s));
}

TEST (UpdateCheck, ConstructionDoesNotWaitForTheNetwork)
{
    LoopbackHttpServer server (always (202), 10s);
    aimUpdateCheckAt (server.updateAddress());

    const auto start = Clock::now();
    KelvraAudioProcessor processor;
    const auto constructionTime = Clock::now() - start;

    EXPECT_EQ (server.repliesStarted(), 0);
    EXPECT_LT (constructionTime, 100ms);
    RecordProperty ("constructionMicroseconds", (int) std::chrono::duration_cast<std::chrono::microseconds> (constructionTime).count());

    ASSERT_TRUE (server.waitForRequests (1, 5s));
    EXPECT_FALSE (processor.isUpdateAvailable());

    server.release();
    processor.waitForUpdateCheck();
    EXPECT_TRUE (processor.isUpdateAvailable());
}

TEST (UpdateCheck, TwoInstancesEachAskAndKeepTheirOwnFlag)
{
    LoopbackHttpServer server ([] (int index) { return std::optional<Reply> (Reply { index == 0 ? 202 : 200, {}, {} }); });
    aimUpdateCheckAt (server.updateAddress());

    KelvraAudioProcessor first;
    KelvraAudioProcessor second;
    first.waitForUpdateCheck();
    second.waitForUpdateCheck();

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 2u);

    for (const auto& request : requests)
        expectBodilessGetOfTheVersion (request);

    // Only the first request to arrive was answered with 202.
    EXPECT_NE (first.isUpdateAvailable(), second.isUpdateAvailable());
}

//==============================================================================
namespace
{
    // Leaves room for some heap but not for another thread's stack.
    void leaveNoRoomForAnotherThread()
    {
        long pagesInUse = 0;
        std::ifstream ("/proc/self/statm") >> pagesInUse;

        const auto bytesInUse = (rlim_t) pagesInUse * (rlim_t) ::sysconf (_SC_PAGESIZE);
        const rlimit limit { bytesInUse + (1u << 20), bytesInUse + (1u << 20) };
        ::setrlimit (RLIMIT_AS, &limit);
    }
}

TEST (UpdateCheck, InstanceWorksOnWhenTheThreadCannotStart)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const RefusingPort refusing;
    aimUpdateCheckAt ("http://127.0.0.1:" + std::to_string (refusing.port) + "/kelvra_update.php");

    EXPECT_EXIT (
        {
            leaveNoRoomForAnotherThread();
            bool worksWithoutCheck = false;

            {
                KelvraAudioProcessor processor;
                processor.prepareToPlay (48000.0, 64);
                juce::AudioBuffer<float> block (2, 64);
                block.clear();
                block.setSample (0, 0, 0.5f);
                juce::MidiBuffer midi;
                processor.processBlock (block, midi);
                processor.waitForUpdateCheck();

                worksWithoutCheck = ! processor.isUpdateAvailable()
                                    && processor.getParameters().size() == 5
                                    && block.getSample (0, 0) != 0.0f;
            }

            std::_Exit (worksWithoutCheck ? 0 : 1);
        },
        testing::ExitedWithCode (0), "");
}
