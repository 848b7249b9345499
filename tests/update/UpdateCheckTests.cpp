#include "FailingAllocations.h"
#include "LibcurlDouble.h"
#include "UpdateTestSupport.h"

#include <LoopbackHttpServer.h>
#include <TestUpdateEndpoint.h>

#include <processor/UpdateExchange.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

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

    EXPECT_LT (waited, millisecondsOf (destructionBound));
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
TEST (UpdateCheck, InstanceWorksOnWhenTheThreadCannotStart)
{
    LoopbackHttpServer server (always (202));
    aimUpdateCheckAt (server.updateAddress());

    {
        const ScopedThreadStack noRoom (size_t (1) << 50);
        ASSERT_THROW (std::thread ([] {}), std::system_error);

        KelvraAudioProcessor processor;
        processor.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        block.setSample (0, 0, 0.5f);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        processor.waitForUpdateCheck();

        EXPECT_FALSE (processor.isUpdateAvailable());
        EXPECT_EQ (processor.getParameters().size(), 5);
        EXPECT_NE (block.getSample (0, 0), 0.0f);
    }

    // A check that had run would have reached the server, which answers 202 to anyone.
    EXPECT_EQ (server.connectionsAccepted(), 0);
}

// When the check cannot go on (memory has run out), the instance has no update and the host
// goes on.
TEST (UpdateCheck, AThrowingCheckEndsWithoutAnUpdate)
{
    LoopbackHttpServer server (always (202));
    aimUpdateCheckAt (server.updateAddress());

    const FailingAllocations failing;
    KelvraAudioProcessor processor;
    processor.waitForUpdateCheck();

    EXPECT_FALSE (processor.isUpdateAvailable());
}

//==============================================================================
namespace
{
    std::set<std::string> threadsOfThisProcess()
    {
        std::set<std::string> threads;

        for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/task"))
            threads.insert (entry.path().filename().string());

        return threads;
    }

    // Whether the thread's blocked signals, in its status file, include SIGPIPE.
    bool blocksBrokenPipeSignal (const std::string& thread)
    {
        std::ifstream status ("/proc/self/task/" + thread + "/status");

        for (std::string line; std::getline (status, line);)
            if (line.rfind ("SigBlk:", 0) == 0)
                return (std::stoull (line.substr (7), nullptr, 16) & (1ull << (SIGPIPE - 1))) != 0;

        return false;
    }

    // Each open descriptor of the process and what it refers to.
    std::map<std::string, std::string> openDescriptors()
    {
        std::map<std::string, std::string> descriptors;

        for (const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd"))
        {
            std::error_code unreadable;
            descriptors[entry.path().filename().string()] = std::filesystem::read_symlink (entry.path(), unreadable).string();
        }

        return descriptors;
    }
}

// A write to a connection that the server has closed would raise SIGPIPE, which ends a host
// that has not set it aside; the check's threads block it.
TEST (UpdateCheck, ThreadsOfTheCheckBlockTheBrokenPipeSignal)
{
    LoopbackHttpServer server ([] (int) { return std::optional<Reply>(); });
    aimUpdateCheckAt (server.updateAddress());
    const auto before = threadsOfThisProcess();

    KelvraAudioProcessor processor;
    ASSERT_TRUE (server.waitForRequests (1, 5s));

    std::vector<std::string> started;

    for (const auto& thread : threadsOfThisProcess())
        if (before.count (thread) == 0)
            started.push_back (thread);

    ASSERT_FALSE (started.empty());

    for (const auto& thread : started)
        EXPECT_TRUE (blocksBrokenPipeSignal (thread)) << "thread " << thread;
}

// Once the check has ended, nothing of it stays open for the rest of the instance's life, where
// every process that the host starts would inherit it.
TEST (UpdateCheck, KeepsNothingOpenOnceTheCheckHasEnded)
{
    LoopbackHttpServer server ([] (int index) { return std::optional<Reply> (index == 0 ? Reply { 302, {}, "/hop" } : Reply { 200, {}, {} }); });
    aimUpdateCheckAt (server.updateAddress());
    const auto before = openDescriptors();

    KelvraAudioProcessor processor;
    processor.waitForUpdateCheck();

    EXPECT_EQ (server.requests().size(), 2u);
    EXPECT_EQ (openDescriptors(), before);
}

//==============================================================================
// The exchange asks only addresses of the check's own scheme, by itself, whether libcurl takes
// the protocols by name or only as the older bit mask.
TEST (UpdateExchange, AsksNoAddressOfAnotherScheme)
{
    using libcurlDouble::Behaviour;
    LoopbackHttpServer plain (always (202));

    for (const auto behaviour : { Behaviour::asInstalled, Behaviour::before785 })
    {
        const libcurlDouble::ScopedBehaviour libcurl (behaviour);
        UpdateCancellation cancellation;
        UpdateExchange exchange ("https", cancellation);

        EXPECT_FALSE (exchange.ask (plain.updateAddress()).has_value());
    }

    EXPECT_EQ (plain.connectionsAccepted(), 0);
}

// With a libcurl older than 7.85 the check still asks and follows its redirects.
TEST (UpdateCheck, WorksWithALibcurlThatPredatesTheNewerOptions)
{
    const libcurlDouble::ScopedBehaviour libcurl (libcurlDouble::Behaviour::before785);
    LoopbackHttpServer server (responderFor ({ "Redirected202", 202, "", 2, true, true, 3 }));
    aimUpdateCheckAt (server.updateAddress());

    EXPECT_TRUE (checkResult());
    EXPECT_EQ (server.requests().size(), 3u);
}
