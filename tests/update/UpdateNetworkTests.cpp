#include "LoopbackTlsServer.h"
#include "PrivateNetwork.h"
#include "TestNameServer.h"
#include "UpdateTestSupport.h"

#include <TestUpdateEndpoint.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

// The update check as a built plug-in makes it, over HTTPS, in a network of the test's own:
// a name server that answers as each case needs, the test's certificate authority as the only
// one trusted, and TLS servers on the loopback address. Each case holds whether the check sets
// the flag, that it ends by itself, and that destroying the instance does not wait for the
// network at any moment of the check. Needs root for the network; skipped without it.
namespace
{
    using namespace update;
    using Reply = LoopbackHttpServer::Reply;
    using Answer = TestNameServer::Answer;

    constexpr const char* updateHost = "updates.kelvra.test";
    constexpr const char* mirrorHost = "mirror.kelvra.test";
    constexpr const char* proxyHost = "proxy.kelvra.test";

    // What the check's own time-outs allow: 3 s to connect, lookup included, and 3 s for the
    // head of the answer, with room for a slow machine.
    constexpr auto checkBound = 8s;

    // Destruction must not wait for the network; generous, since CI machines are noisy.
    constexpr auto destructionBound = 1s;

    enum class Names
    {
        answered,
        silent,
        ipv6Dropped,     // A queries answered, AAAA queries never
        firstLookupOnly, // the first A and AAAA queries answered, none after them
        mirrorSilent,    // the update host answered, the redirect target's name never
        proxyOnly,       // the proxy's name answered, no other
        none             // no network at all: no name server either
    };

    enum class Listener
    {
        answers202,
        redirectsToMirror,
        neverAnswers,     // TLS done, the request read, no answer
        withoutTls,       // TCP accepted, TLS never starts
        nothing           // connections refused
    };

    // Called by the name server's thread, in the order of the queries.
    Answer answerFor (Names names, const TestNameServer::Query& query, int index)
    {
        switch (names)
        {
            case Names::answered:        return Answer::loopback;
            case Names::firstLookupOnly: return index < 2 ? Answer::loopback : Answer::silence;
            case Names::ipv6Dropped:     return query.type == TestNameServer::typeAAAA ? Answer::silence : Answer::loopback;
            case Names::mirrorSilent:    return query.name == mirrorHost ? Answer::silence : Answer::loopback;
            case Names::proxyOnly:       return query.name == proxyHost ? Answer::loopback : Answer::silence;
            case Names::silent:
            case Names::none:            break;
        }

        return Answer::silence;
    }

    // A private network with its name server (answering as names() says) and trusted
    // authority, entered before each test; servers on the loopback address, and the check aimed
    // at the update host there. Setting up fails (as root) or skips (otherwise) when the network
    // cannot be made.
    class HttpsUpdateTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto names = this->names();
            network = std::make_unique<PrivateNetwork> (names == Names::none ? PrivateNetwork::Loopback::down
                                                                              : PrivateNetwork::Loopback::up);
            auto failure = network->failure();

            if (failure.empty() && names != Names::none)
            {
                nameServer = std::make_unique<TestNameServer> ([names, index = 0] (const TestNameServer::Query& q) mutable
                                                               { return answerFor (names, q, index++); });
                failure = nameServer->failure();
            }

            if (failure.empty() && ! network->trust (authority.certificate()))
                failure = network->failure();

            if (failure.empty())
                return;

            if (::geteuid() == 0)
                FAIL() << failure;

            GTEST_SKIP() << "needs root: " << failure;
        }

        // The backend's answers, behind TLS with the given identity; the check asks it.
        void serveTls (LoopbackHttpServer::Responder responder, const TestCertificateAuthority::Identity& identity)
        {
            backend = std::make_unique<LoopbackHttpServer> (std::move (responder));
            tls = std::make_unique<LoopbackTlsServer> (identity, backend->port());
            aimUpdateCheckAt (tls->updateAddress (updateHost));
        }

        void serveTls (LoopbackHttpServer::Responder responder)
        {
            serveTls (std::move (responder), authority.issue ({ updateHost, mirrorHost }));
        }

        void serve (Listener listener)
        {
            switch (listener)
            {
                case Listener::answers202:
                    return serveTls ([] (int) { return std::optional<Reply> (Reply { 202, {}, {} }); });

                case Listener::redirectsToMirror:
                    return serveTls ([this] (int) { return std::optional<Reply> (Reply { 302, {}, tls->updateAddress (mirrorHost) }); });

                case Listener::neverAnswers:
                    return serveTls ([] (int) { return std::optional<Reply>(); });

                case Listener::withoutTls:
                    // A plain HTTP server reads the TLS client's hello as the start of a request
                    // that never ends, and so never answers it.
                    backend = std::make_unique<LoopbackHttpServer> ([] (int) { return std::optional<Reply>(); });
                    return aimUpdateCheckAt ("https://" + std::string (updateHost) + ":" + std::to_string (backend->port()) + "/kelvra_update.php");

                case Listener::nothing:
                    // Nothing listens in this network but the test's own servers.
                    return aimUpdateCheckAt ("https://" + std::string (updateHost) + "/kelvra_update.php");
            }
        }

        virtual Names names() const { return Names::answered; }

        size_t queriesFor (const std::string& name, int type) const
        {
            const auto queries = nameServer->queries();
            return (size_t) std::count_if (queries.begin(), queries.end(), [&] (const auto& q) { return q.name == name && q.type == type; });
        }

        TestCertificateAuthority authority { "Kelvra Test Authority" };
        std::unique_ptr<PrivateNetwork> network;
        std::unique_ptr<TestNameServer> nameServer;
        std::unique_ptr<LoopbackHttpServer> backend;
        std::unique_ptr<LoopbackTlsServer> tls;
    };

    //==============================================================================
    struct Condition
    {
        const char* name;
        Names names;
        Listener listener;
        bool expectedFlag;
    };

    const Condition conditions[] = {
        { "Answers202", Names::answered, Listener::answers202, true },
        { "TlsNeverStarts", Names::answered, Listener::withoutTls, false },
        { "RequestNeverAnswered", Names::answered, Listener::neverAnswers, false },
        { "SilentNameServer", Names::silent, Listener::answers202, false },
        { "NameServerSilentAfterTheFirstLookup", Names::firstLookupOnly, Listener::answers202, true },
        { "NameServerDropsIpv6Queries", Names::ipv6Dropped, Listener::answers202, false },
        { "NameServerSilentForTheRedirectTarget", Names::mirrorSilent, Listener::redirectsToMirror, false },
        { "ConnectionsRefused", Names::answered, Listener::nothing, false },
        { "NoNetworkAtAll", Names::none, Listener::nothing, false },
    };

    std::string nameOf (const Condition& condition)
    {
        return condition.name;
    }

    void PrintTo (const Condition& condition, std::ostream* stream)
    {
        *stream << condition.name;
    }

    const Condition& conditionOf (const Condition& row) { return row; }
    const Condition& conditionOf (const std::tuple<Condition, int>& row) { return std::get<0> (row); }

    // A table's fixture: the network and servers of the condition the row names.
    template <typename Row>
    class UnderCondition : public HttpsUpdateTest, public testing::WithParamInterface<Row>
    {
    protected:
        Names names() const override { return conditionOf (this->GetParam()).names; }

        void SetUp() override
        {
            HttpsUpdateTest::SetUp();

            if (! this->IsSkipped() && ! this->HasFatalFailure())
                serve (conditionOf (this->GetParam()).listener);
        }
    };

    using UpdateCondition = UnderCondition<Condition>;
    using DestructionUnderCondition = UnderCondition<std::tuple<Condition, int>>;

    // A table's fixture in the network where every name is answered.
    template <typename Row>
    class HttpsTable : public HttpsUpdateTest, public testing::WithParamInterface<Row>
    {
    };
}

TEST_P (UpdateCondition, CheckEndsByItselfWithItsResult)
{
    const auto start = Clock::now();
    KelvraAudioProcessor processor;
    processor.waitForUpdateCheck();
    const auto took = Clock::now() - start;

    EXPECT_EQ (processor.isUpdateAvailable(), GetParam().expectedFlag);
    EXPECT_LT (took, checkBound);
    RecordProperty ("checkMilliseconds", (int) millisecondsOf (took));
}

INSTANTIATE_TEST_SUITE_P (Https, UpdateCondition, testing::ValuesIn (conditions),
                          [] (const auto& row) { return nameOf (row.param); });

// From any moment after construction, under every condition, destruction returns at once.
TEST_P (DestructionUnderCondition, ReturnsWithoutWaitingForTheNetwork)
{
    auto processor = std::make_unique<KelvraAudioProcessor>();
    std::this_thread::sleep_for (std::chrono::milliseconds (std::get<1> (GetParam())));

    const auto start = Clock::now();
    processor.reset();
    const auto waited = Clock::now() - start;

    EXPECT_LT (waited, destructionBound);
    RecordProperty ("destructionMicroseconds", (int) std::chrono::duration_cast<std::chrono::microseconds> (waited).count());
    std::cout << "destruction: " << std::chrono::duration<double, std::milli> (waited).count() << " ms" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Https, DestructionUnderCondition,
                          testing::Combine (testing::ValuesIn (conditions), testing::Values (0, 300, 2000)),
                          [] (const auto& row)
                          {
                              return nameOf (std::get<0> (row.param)) + "_after" + std::to_string (std::get<1> (row.param)) + "ms";
                          });

//==============================================================================
TEST_F (HttpsUpdateTest, AsksOnceWithItsOwnLookupAndLibcurlsHeadersOnly)
{
    serve (Listener::answers202);
    EXPECT_TRUE (checkResult());

    const auto requests = backend->requests();
    ASSERT_EQ (requests.size(), 1u);
    expectBodilessGetOfTheVersion (requests.front());

    // One lookup of the name, the check's own: libcurl did not look it up again.
    EXPECT_EQ (queriesFor (updateHost, TestNameServer::typeA), 1u);
    EXPECT_EQ (queriesFor (updateHost, TestNameServer::typeAAAA), 1u);
}

//==============================================================================
namespace
{
    struct RedirectCase
    {
        const char* name;
        int redirects;
        bool toPlainHttp; // the last redirect leads to http:// on the mirror's port
        bool expectedFlag;
        size_t expectedHttpsRequests;
    };

    const RedirectCase redirectCases[] = {
        { "FiveRedirectsThen202", 5, false, true, 6 },
        { "SixRedirectsThen202", 6, false, false, 6 },
        { "RedirectToPlainHttpIsRefused", 1, true, false, 1 },
    };

    void PrintTo (const RedirectCase& row, std::ostream* stream)
    {
        *stream << row.name;
    }

    using HttpsRedirect = HttpsTable<RedirectCase>;
}

// Redirects are followed across hosts, up to five, and never out of HTTPS.
TEST_P (HttpsRedirect, FollowsAtMostFiveWithinHttps)
{
    const auto& row = GetParam();
    LoopbackHttpServer plain ([] (int) { return std::optional<Reply> (Reply { 202, {}, {} }); });

    serveTls ([&] (int index) -> std::optional<Reply>
    {
        if (index + 1 == row.redirects && row.toPlainHttp)
            return Reply { 302, {}, "http://" + std::string (mirrorHost) + ":" + std::to_string (plain.port()) + "/kelvra_update.php?v=2.6.6" };

        // Alternately to the other host by an absolute address and by a path on the same host.
        if (index < row.redirects)
            return Reply { 302, {}, index % 2 == 0 ? tls->updateAddress (mirrorHost) + "?v=2.6.6" : "/hop" + std::to_string (index) };

        return Reply { 202, {}, {} };
    });

    EXPECT_EQ (checkResult(), row.expectedFlag);
    EXPECT_EQ (backend->requests().size(), row.expectedHttpsRequests);
    EXPECT_EQ (plain.connectionsAccepted(), 0) << "a plain-text connection was made";
}

INSTANTIATE_TEST_SUITE_P (Https, HttpsRedirect, testing::ValuesIn (redirectCases),
                          [] (const auto& row) { return std::string (row.param.name); });

//==============================================================================
namespace
{
    struct RefusedIdentity
    {
        const char* name;
        bool trustedAuthority;
        std::vector<std::string> hostNames;
        long validFromHours, validToHours;
    };

    const RefusedIdentity refusedIdentities[] = {
        { "UntrustedAuthority", false, { updateHost }, -1, 24 },
        { "Expired", true, { updateHost }, -48, -24 },
        { "NotYetValid", true, { updateHost }, 24, 48 },
        { "ForAnotherHost", true, { "elsewhere.kelvra.test" }, -1, 24 },
    };

    void PrintTo (const RefusedIdentity& row, std::ostream* stream)
    {
        *stream << row.name;
    }

    using HttpsRefusal = HttpsTable<RefusedIdentity>;
}

// A server whose certificate does not hold never sees the request.
TEST_P (HttpsRefusal, SendsNoRequest)
{
    const auto& row = GetParam();
    const TestCertificateAuthority stranger ("Kelvra Unknown Authority");
    const auto& issuer = row.trustedAuthority ? authority : stranger;
    serveTls ([] (int) { return std::optional<Reply> (Reply { 202, {}, {} }); },
              issuer.issue (row.hostNames, row.validFromHours, row.validToHours));

    EXPECT_FALSE (checkResult());
    EXPECT_TRUE (backend->requests().empty());
}

INSTANTIATE_TEST_SUITE_P (Https, HttpsRefusal, testing::ValuesIn (refusedIdentities),
                          [] (const auto& row) { return std::string (row.param.name); });

//==============================================================================
namespace
{
    class ScopedVariable final
    {
    public:
        ScopedVariable (const char* nameToSet, const std::string& value) : name (nameToSet)
        {
            ::setenv (name, value.c_str(), 1);
        }

        ~ScopedVariable()
        {
            ::unsetenv (name);
        }

    private:
        const char* name;
    };
}

// Through the proxy the environment names, the proxy's name is looked up and the update
// host's is not: here a lookup of the update host would wait for a silent name server.
namespace
{
    class HttpsThroughProxy : public HttpsUpdateTest
    {
    protected:
        Names names() const override { return Names::proxyOnly; }
    };
}

TEST_F (HttpsThroughProxy, GoesThroughTheEnvironmentsProxyWithoutLookingUpTheTarget)
{
    serve (Listener::answers202);

    LoopbackHttpServer proxy ([] (int) { return std::optional<Reply> (Reply { 403, {}, {} }); });
    const ScopedVariable proxyVariable ("https_proxy", "http://" + std::string (proxyHost) + ":" + std::to_string (proxy.port()));

    const auto start = Clock::now();
    EXPECT_FALSE (checkResult());
    EXPECT_LT (Clock::now() - start, 1s);

    const auto requests = proxy.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests.front().requestLine, "CONNECT " + std::string (updateHost) + ":" + std::to_string (tls->port()) + " HTTP/1.1");
    EXPECT_EQ (queriesFor (updateHost, TestNameServer::typeA), 0u);
}

// A host in no_proxy is reached directly.
TEST_F (HttpsUpdateTest, NoProxyListReachesTheHostDirectly)
{
    serve (Listener::answers202);
    LoopbackHttpServer proxy ([] (int) { return std::optional<Reply> (Reply { 403, {}, {} }); });
    const ScopedVariable proxyVariable ("https_proxy", "http://127.0.0.1:" + std::to_string (proxy.port()));
    const ScopedVariable noProxy ("no_proxy", "localhost, .kelvra.test");

    EXPECT_TRUE (checkResult());
    EXPECT_TRUE (proxy.requests().empty());
}
