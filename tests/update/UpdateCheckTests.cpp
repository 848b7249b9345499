#include <LoopbackHttpServer.h>
#include "SilentNameServer.h"

#include <TestUpdateEndpoint.h>

#include <processor/KelvraAudioProcessor.h>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    using Reply = LoopbackHttpServer::Reply;

    const auto checkTimeOut = 3000ms;
    const auto nameLookupAttempt = 1000ms; // the check's own bound on a name server's answer

    int64_t millisecondsOf (Clock::duration duration)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (duration).count();
    }

    // Runs one instance's check to its end and returns what it found.
    bool checkResult()
    {
        KelvraAudioProcessor processor;
        processor.waitForUpdateCheck();
        return processor.isUpdateAvailable();
    }

    LoopbackHttpServer::Responder always (int status)
    {
        return [status] (int) { return std::optional<Reply> (Reply { status, {}, {} }); };
    }

    bool startsWithIgnoringCase (const std::string& text, const std::string& prefix)
    {
        return juce::String (text).startsWithIgnoreCase (juce::String (prefix));
    }

    void expectBodilessGetOfTheVersion (const LoopbackHttpServer::Request& request)
    {
        EXPECT_EQ (request.requestLine, "GET /kelvra_update.php?v=2.6.6 HTTP/1.1");
        EXPECT_EQ (request.bytesAfterHeaders, 0u);

        for (const auto& line : request.headerLines)
        {
            EXPECT_FALSE (startsWithIgnoringCase (line, "Content-Length:")) << line;
            EXPECT_FALSE (startsWithIgnoringCase (line, "Transfer-Encoding:")) << line;
        }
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

//==============================================================================
namespace
{
    // A loopback port that is bound but not listening, so that connections to it are refused.
    class RefusingPort final
    {
    public:
        RefusingPort()
        {
            socket = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address {};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
            socklen_t length = sizeof (address);

            if (socket >= 0
                && ::bind (socket, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0
                && ::getsockname (socket, reinterpret_cast<sockaddr*> (&address), &length) == 0)
                port = ntohs (address.sin_port);
        }

        ~RefusingPort()
        {
            if (socket >= 0)
                ::close (socket);
        }

        int socket = -1;
        int port = 0;
    };
}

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
// A name server that never answers: the system resolver then waits for its own time-outs (two
// attempts of 5 s at every query here), which the connection time-out does not cover.
namespace
{
    class SilentNameServerTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! silent.failure().empty())
            {
                if (::geteuid() == 0)
                    FAIL() << silent.failure();

                GTEST_SKIP() << "needs root: " << silent.failure();
            }

            aimUpdateCheckAt ("http://updates.brenn-audio.example/kelvra_update.php");
        }

        SilentNameServer silent;
    };
}

// The check gives up on the name after one attempt of one second per name server (one here),
// and the destruction waits for no more than that.
TEST_F (SilentNameServerTest, DestructionWaitsForOneLookupAttemptAtMost)
{
    auto processor = std::make_unique<KelvraAudioProcessor>();
    std::this_thread::sleep_for (300ms);

    const auto start = Clock::now();
    processor.reset();
    const auto waited = millisecondsOf (Clock::now() - start);

    EXPECT_LT (waited, millisecondsOf (nameLookupAttempt));
    RecordProperty ("destructionMilliseconds", (int) waited);
}

TEST_F (SilentNameServerTest, CheckGivesUpAfterOneLookupAttempt)
{
    const auto start = Clock::now();
    KelvraAudioProcessor processor;
    processor.waitForUpdateCheck();
    const auto took = millisecondsOf (Clock::now() - start);

    EXPECT_FALSE (processor.isUpdateAvailable());
    // It waited for the silent name server for one attempt, not for the system's time-outs.
    EXPECT_GE (took, millisecondsOf (nameLookupAttempt - 100ms));
    EXPECT_LT (took, millisecondsOf (nameLookupAttempt + 1s));
    RecordProperty ("checkMilliseconds", (int) took);
}

//==============================================================================
namespace
{
    bool runToSuccess (const juce::StringArray& command)
    {
        juce::ChildProcess process;

        if (! process.start (command))
            return false;

        if (! process.waitForProcessToFinish (20000))
        {
            process.kill();
            return false;
        }

        return process.getExitCode() == 0;
    }

    // openssl's test server on 127.0.0.1 with a certificate made for the test: it answers
    // every request for the update address with 202, over TLS, and ends after two connections.
    class SelfSignedTlsServer final
    {
    public:
        SelfSignedTlsServer()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelvra-tls", {}, false))
        {
            if (! folder.createDirectory())
                return;

            const auto key = folder.getChildFile ("key.pem").getFullPathName();
            const auto certificate = folder.getChildFile ("certificate.pem").getFullPathName();

            if (! runToSuccess ({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-keyout", key, "-out", certificate, "-days", "1",
                                  "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" }))
                return;

            // In -HTTP mode the server sends the file named like the request target as the
            // whole answer.
            if (! folder.getChildFile ("kelvra_update.php?v=2.6.6")
                      .replaceWithText ("HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"))
                return;

            const auto previous = juce::File::getCurrentWorkingDirectory();
            folder.setAsCurrentWorkingDirectory();
            const auto started = server.start ({ "openssl", "s_server", "-HTTP", "-accept", "127.0.0.1:0", "-naccept", "2",
                                                 "-cert", certificate, "-key", key });
            previous.setAsCurrentWorkingDirectory();

            if (started)
                port = readAcceptedPort();
        }

        ~SelfSignedTlsServer()
        {
            if (server.isRunning())
                server.kill();

            server.waitForProcessToFinish (2000);
            folder.deleteRecursively();
        }

        std::string updateAddress() const
        {
            return "https://127.0.0.1:" + std::to_string (port) + "/kelvra_update.php";
        }

        int port = 0;

    private:
        // The server prints "ACCEPT 127.0.0.1:<port>" once it listens; the read ends at the
        // latest when the server exits.
        int readAcceptedPort()
        {
            juce::String output;
            char character = 0;

            while (! output.endsWithChar ('\n') || ! output.contains ("ACCEPT"))
            {
                if (server.readProcessOutput (&character, 1) != 1)
                    return 0;

                output += character;
            }

            return output.fromFirstOccurrenceOf ("ACCEPT 127.0.0.1:", false, false).getIntValue();
        }

        juce::File folder;
        juce::ChildProcess server;
    };

    long statusWithoutCertificateCheck (const std::string& address)
    {
        auto* curl = curl_easy_init();
        long status = 0;

        if (curl == nullptr)
            return status;

        curl_easy_setopt (curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt (curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt (curl, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (curl, CURLOPT_TIMEOUT_MS, 5000L);

        if (curl_easy_perform (curl) == CURLE_OK)
            curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);

        curl_easy_cleanup (curl);
        return status;
    }
}

TEST (UpdateCheck, SelfSignedCertificateIsNotTrusted)
{
    SelfSignedTlsServer server;
    ASSERT_NE (server.port, 0) << "openssl could not start a TLS server";

    // A client that skips the certificate check gets 202 from this server, so only the
    // check can make the answer false.
    ASSERT_EQ (statusWithoutCertificateCheck (server.updateAddress() + "?v=2.6.6"), 202);

    aimUpdateCheckAt (server.updateAddress());
    EXPECT_FALSE (checkResult());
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
