#include "LibcurlDouble.h"
#include "LoopbackTlsServer.h"
#include "PrivateNetwork.h"
#include "TestNameServer.h"
#include "UpdateTestSupport.h"

#include <TestUpdateEndpoint.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

// The update check as a built plug-in makes it, over HTTPS, in a network of the test's own:
// name servers that answer as each case needs, the test's certificate authority as the only
// one trusted, and TLS servers on the loopback addresses. The cases hold whether the check sets
// the flag, that it ends by itself, that destroying the instance does not wait for the network
// while the request is under way, and that no answer a server can give brings the host down.
// Needs root for the network; skipped without it.
namespace
{
    using namespace update;
    using Reply = LoopbackHttpServer::Reply;
    using Answer = TestNameServer::Answer;

    constexpr const char* updateHost = "updates.kelvra.test";
    constexpr const char* mirrorHost = "mirror.kelvra.test";
    constexpr const char* proxyHost = "proxy.kelvra.test";

    // What the check's own time-outs allow for one exchange: 3 s to connect, lookup included,
    // and 3 s for the head of the answer, with room for a slow machine.
    constexpr auto checkBound = 8s;

    // How long a test waits for a moment of the check that comes at its start.
    constexpr auto momentBound = 5s;

    enum class Names
    {
        answered,
        silent,
        threeSilent,     // three name servers, none answering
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
            case Names::threeSilent:
            case Names::none:            break;
        }

        return Answer::silence;
    }

    int nameServersFor (Names names)
    {
        return names == Names::none ? 0 : names == Names::threeSilent ? 3 : 1;
    }

    // A private network with its name servers (answering as names() says) and trusted
    // authority, entered before each test; servers on the loopback addresses, and the check
    // aimed at the update host there. Setting up fails (as root) or skips (otherwise) when the
    // network cannot be made.
    class HttpsUpdateTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            const auto names = this->names();
            network = std::make_unique<PrivateNetwork> (names == Names::none ? PrivateNetwork::Loopback::down
                                                                              : PrivateNetwork::Loopback::up,
                                                        nameServersFor (names));
            auto failure = network->failure();

            for (int index = 0; failure.empty() && index < nameServersFor (names); ++index)
            {
                nameServers.push_back (std::make_unique<TestNameServer> ([names, count = 0] (const TestNameServer::Query& q) mutable
                                                                         { return answerFor (names, q, count++); },
                                                                         PrivateNetwork::nameServerAddress (index)));
                failure = nameServers.back()->failure();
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
            serveTls (std::move (responder), authority.issue ({ updateHost, mirrorHost, "::1" }));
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

        // The queries that the first name server has received.
        std::vector<TestNameServer::Query> queries() const
        {
            return nameServers.front()->queries();
        }

        size_t queriesFor (const std::string& name, int type) const
        {
            const auto all = queries();
            return (size_t) std::count_if (all.begin(), all.end(), [&] (const auto& q) { return q.name == name && q.type == type; });
        }

        static bool waitUntil (const std::function<bool()>& condition)
        {
            for (const auto deadline = Clock::now() + momentBound; ! condition();)
            {
                if (Clock::now() >= deadline)
                    return false;

                std::this_thread::sleep_for (1ms);
            }

            return true;
        }

        // Destroys the instance and reports how long that took, in milliseconds.
        static double destroy (std::unique_ptr<KelvraAudioProcessor>& processor)
        {
            const auto start = Clock::now();
            processor.reset();
            const auto took = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

            testing::Test::RecordProperty ("destructionMicroseconds", (int) (took * 1000.0));
            std::cout << "destruction: " << took << " ms" << std::endl;
            return took;
        }

        TestCertificateAuthority authority { "Kelvra Test Authority" };
        std::unique_ptr<PrivateNetwork> network;
        std::vector<std::unique_ptr<TestNameServer>> nameServers;
        std::unique_ptr<LoopbackHttpServer> backend;
        std::unique_ptr<LoopbackTlsServer> tls;
    };

    // A table's fixture in the network where every name is answered.
    template <typename Row>
    class HttpsTable : public HttpsUpdateTest, public testing::WithParamInterface<Row>
    {
    };

    // A table's fixture: the network and servers of the names and listener that the row gives.
    template <typename Row>
    class UnderCondition : public HttpsTable<Row>
    {
    protected:
        Names names() const override { return this->GetParam().names; }

        void SetUp() override
        {
            HttpsUpdateTest::SetUp();

            if (! this->IsSkipped() && ! this->HasFatalFailure())
                this->serve (this->GetParam().listener);
        }
    };

    template <typename Row>
    std::string nameOf (const testing::TestParamInfo<Row>& row)
    {
        return row.param.name;
    }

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
        { "ThreeSilentNameServers", Names::threeSilent, Listener::answers202, false },
        { "NameServerSilentAfterTheFirstLookup", Names::firstLookupOnly, Listener::answers202, true },
        { "NameServerDropsIpv6Queries", Names::ipv6Dropped, Listener::answers202, false },
        { "NameServerSilentForTheRedirectTarget", Names::mirrorSilent, Listener::redirectsToMirror, false },
        { "ConnectionsRefused", Names::answered, Listener::nothing, false },
        { "NoNetworkAtAll", Names::none, Listener::nothing, false },
    };

    void PrintTo (const Condition& row, std::ostream* stream) { *stream << row.name; }

    using UpdateCondition = UnderCondition<Condition>;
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

INSTANTIATE_TEST_SUITE_P (Https, UpdateCondition, testing::ValuesIn (conditions), nameOf<Condition>);

//==============================================================================
namespace
{
    // The moment of the check at which the instance is destroyed: one at which the check waits
    // for the network, or right after construction where nothing makes it wait.
    enum class Moment
    {
        atOnce,             // right after construction
        nameAsked,          // the first name server has the first query
        ipv6Asked,          // the AAAA query for the update host has arrived
        mirrorAsked,        // a query for the redirect target's name has arrived
        connectionAccepted, // the backend has accepted the connection
        requestReceived     // the backend has read the request
    };

    struct InFlight
    {
        const char* name;
        Names names;
        Listener listener;
        Moment destroyedAt;
    };

    const InFlight inFlight[] = {
        { "SilentNameServer", Names::silent, Listener::answers202, Moment::nameAsked },
        { "ThreeSilentNameServers", Names::threeSilent, Listener::answers202, Moment::nameAsked },
        { "NameServerSilentAfterTheFirstLookup", Names::firstLookupOnly, Listener::redirectsToMirror, Moment::mirrorAsked },
        { "NameServerDropsIpv6Queries", Names::ipv6Dropped, Listener::answers202, Moment::ipv6Asked },
        { "TlsNeverStarts", Names::answered, Listener::withoutTls, Moment::connectionAccepted },
        { "RequestNeverAnswered", Names::answered, Listener::neverAnswers, Moment::requestReceived },
        { "NameServerSilentForTheRedirectTarget", Names::mirrorSilent, Listener::redirectsToMirror, Moment::mirrorAsked },
        { "ConnectionsRefused", Names::answered, Listener::nothing, Moment::atOnce },
        { "NoNetworkAtAll", Names::none, Listener::nothing, Moment::atOnce },
    };

    void PrintTo (const InFlight& row, std::ostream* stream) { *stream << row.name; }

    class DestructionInFlight : public UnderCondition<InFlight>
    {
    protected:
        bool reached (Moment moment) const
        {
            const auto asked = [this] (const char* host) { return queriesFor (host, TestNameServer::typeA) + queriesFor (host, TestNameServer::typeAAAA) > 0; };

            switch (moment)
            {
                case Moment::atOnce:             return true;
                case Moment::nameAsked:          return ! queries().empty();
                case Moment::ipv6Asked:          return queriesFor (updateHost, TestNameServer::typeAAAA) > 0;
                case Moment::mirrorAsked:        return asked (mirrorHost);
                case Moment::connectionAccepted: return backend->connectionsAccepted() > 0;
                case Moment::requestReceived:    return ! backend->requests().empty();
            }

            return false;
        }
    };
}

TEST_P (DestructionInFlight, ReturnsWithinTheBound)
{
    auto processor = std::make_unique<KelvraAudioProcessor>();
    ASSERT_TRUE (waitUntil ([this] { return reached (GetParam().destroyedAt); }));

    EXPECT_LT (destroy (processor), millisecondsOf (destructionBound));
}

INSTANTIATE_TEST_SUITE_P (Https, DestructionInFlight, testing::ValuesIn (inFlight), nameOf<InFlight>);

namespace
{
    class HttpsSilentNames : public HttpsUpdateTest
    {
    protected:
        Names names() const override { return Names::silent; }
    };
}

// Each instance leaves its name lookup running when it is destroyed; the lookups that pile up
// hold no later destruction.
TEST_F (HttpsSilentNames, SixteenInstancesInARowAreEachDestroyedWithinTheBound)
{
    serve (Listener::answers202);

    for (int instance = 0; instance < 16; ++instance)
    {
        const auto asked = queries().size();
        auto processor = std::make_unique<KelvraAudioProcessor>();
        ASSERT_TRUE (waitUntil ([&] { return queries().size() > asked; })) << "instance " << instance;

        EXPECT_LT (destroy (processor), millisecondsOf (destructionBound)) << "instance " << instance;
    }
}

//==============================================================================
TEST_F (HttpsUpdateTest, AsksOnceWithOneLookupAndLibcurlsHeadersOnly)
{
    serve (Listener::answers202);
    EXPECT_TRUE (checkResult());

    const auto requests = backend->requests();
    ASSERT_EQ (requests.size(), 1u);
    expectBodilessGetOfTheVersion (requests.front());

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

    void PrintTo (const RedirectCase& row, std::ostream* stream) { *stream << row.name; }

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

INSTANTIATE_TEST_SUITE_P (Https, HttpsRedirect, testing::ValuesIn (redirectCases), nameOf<RedirectCase>);

//==============================================================================
namespace
{
    // What a hostile server answers to a check's first request.
    struct HostileAnswer
    {
        const char* name;
        std::function<Reply (int port)> firstAnswer;
        bool expectedFlag;
        size_t expectedRequests;
        bool onOneMegabyteStack = false;
        bool leftUnread = false; // the client hangs up before the server has sent all it had
    };

    std::string mirrorAddress (int port)
    {
        return "https://" + std::string (mirrorHost) + ":" + std::to_string (port) + "/kelvra_update.php";
    }

    Reply redirectTo (std::string location)
    {
        return Reply { 302, {}, std::move (location) };
    }

    // A redirect to the mirror whose Location is exactly the given number of bytes long.
    Reply redirectOfLength (int port, size_t length)
    {
        const auto address = mirrorAddress (port) + "?pad=";
        return redirectTo (address + std::string (length - address.size(), 'a'));
    }

    constexpr long long hundredMegabytes = 100ll << 20;
    constexpr size_t bodyChunk = 64 << 10;

    const HostileAnswer hostileAnswers[] = {
        { "LocationOf100KB", [] (int port) { return redirectOfLength (port, 100 << 10); }, false, 1 },
        { "LocationOf20KB", [] (int port) { return redirectOfLength (port, 20 << 10); }, false, 1 },
        { "LocationOf4KBOnA1MBStack", [] (int port) { return redirectOfLength (port, 4 << 10); }, true, 2, true },
        { "LocationAtTheBound", [] (int port) { return redirectOfLength (port, UpdateRequest::maxLocationLength); }, true, 2 },
        { "LocationOneByteOverTheBound", [] (int port) { return redirectOfLength (port, UpdateRequest::maxLocationLength + 1); }, false, 1 },
        { "LocationWithUserInfo", [] (int port) { return redirectTo ("https://kelvra:secret@" + mirrorAddress (port).substr (8)); }, true, 2 },
        { "LocationWithIpv6Literal", [] (int port) { return redirectTo ("https://[::1]:" + std::to_string (port) + "/kelvra_update.php"); }, true, 2 },
        { "LocationWithNonAsciiHost", [] (int port) { return redirectTo ("https://m\xc3\xafrror.kelvra.test:" + std::to_string (port) + "/"); }, false, 1 },
        { "LocationWithControlByte", [] (int port) { return redirectTo (mirrorAddress (port) + "\x01"); }, false, 1 },
        { "LocationWithNulByte", [] (int port) { return redirectTo (mirrorAddress (port) + std::string (1, '\0') + "/../elsewhere"); }, false, 1 },
        { "LocationWithManyDotSegments", [] (int) { return redirectTo (repeated ("../", 2000) + "kelvra_update.php?v=2.6.6"); }, true, 2 },
        { "HeadOneByteEvery100ms", [] (int)
          {
              static const std::string head = "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n\r\n";
              return Reply::ofChunks ([] (int i) { return i < (int) head.size() ? std::optional<std::string> (head.substr ((size_t) i, 1)) : std::nullopt; }, 100ms);
          },
          false, 1 },
        { "EndlessInterimHeads", [] (int)
          {
              return Reply::ofChunks ([] (int) { return std::optional<std::string> (repeated ("HTTP/1.1 100 Continue\r\n\r\n", 64)); });
          },
          false, 1 },
        { "BodyOf100MBAfter202", [] (int)
          {
              return Reply::ofChunks ([] (int i) -> std::optional<std::string>
              {
                  if (i == 0)
                      return "HTTP/1.1 202 Accepted\r\nContent-Length: " + std::to_string (hundredMegabytes) + "\r\n\r\n";

                  return (long long) i * (long long) bodyChunk <= hundredMegabytes ? std::optional<std::string> (std::string (bodyChunk, 'x')) : std::nullopt;
              });
          },
          true, 1, false, true },
    };

    void PrintTo (const HostileAnswer& row, std::ostream* stream) { *stream << row.name; }

    using HostileServer = HttpsTable<HostileAnswer>;
}

// Whatever the server answers, the host lives on, the check ends by itself with the expected
// result, and an instance destroyed while that answer comes in goes within the bound.
TEST_P (HostileServer, NeitherEndsNorHoldsTheHost)
{
    const auto& row = GetParam();
    std::optional<ScopedThreadStack> stack;

    if (row.onOneMegabyteStack)
        stack.emplace (1 << 20);

    // Each instance's first request gets the hostile answer, a redirect's target 202.
    serveTls ([this, &row] (int index)
    {
        return std::optional<Reply> (index % (int) row.expectedRequests == 0 ? row.firstAnswer (tls->port()) : Reply { 202, {}, {} });
    });

    const auto start = Clock::now();
    EXPECT_EQ (checkResult(), row.expectedFlag);
    EXPECT_LT (Clock::now() - start, checkBound);
    EXPECT_EQ (backend->requests().size(), row.expectedRequests);

    if (row.leftUnread)
    {
        EXPECT_LT (backend->bytesSent(), hundredMegabytes);
    }

    const auto repliesBefore = backend->repliesStarted();
    auto processor = std::make_unique<KelvraAudioProcessor>();
    ASSERT_TRUE (waitUntil ([&] { return backend->repliesStarted() > repliesBefore; }));
    EXPECT_LT (destroy (processor), millisecondsOf (destructionBound));
}

INSTANTIATE_TEST_SUITE_P (Https, HostileServer, testing::ValuesIn (hostileAnswers), nameOf<HostileAnswer>);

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

    void PrintTo (const RefusedIdentity& row, std::ostream* stream) { *stream << row.name; }

    using libcurlDouble::Behaviour;
    using HttpsRefusal = HttpsTable<std::tuple<RefusedIdentity, Behaviour>>;
}

// A server whose certificate does not hold never sees the request, even where libcurl's own
// defaults would check nothing.
TEST_P (HttpsRefusal, SendsNoRequest)
{
    const auto& row = std::get<0> (GetParam());
    const libcurlDouble::ScopedBehaviour libcurl (std::get<1> (GetParam()));
    const TestCertificateAuthority stranger ("Kelvra Unknown Authority");
    const auto& issuer = row.trustedAuthority ? authority : stranger;
    serveTls ([] (int) { return std::optional<Reply> (Reply { 202, {}, {} }); },
              issuer.issue (row.hostNames, row.validFromHours, row.validToHours));

    EXPECT_FALSE (checkResult());
    EXPECT_TRUE (backend->requests().empty());
}

INSTANTIATE_TEST_SUITE_P (Https, HttpsRefusal,
                          testing::Combine (testing::ValuesIn (refusedIdentities),
                                            testing::Values (Behaviour::asInstalled, Behaviour::verifiesNothingByDefault)),
                          [] (const auto& row)
                          {
                              const auto lax = std::get<1> (row.param) == Behaviour::verifiesNothingByDefault;
                              return std::string (std::get<0> (row.param).name) + (lax ? "_WhereLibcurlVerifiesNothingByDefault" : "");
                          });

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

    class HttpsThroughProxy : public HttpsUpdateTest
    {
    protected:
        Names names() const override { return Names::proxyOnly; }
    };
}

// Through the proxy the environment names, the proxy's name is looked up and the update
// host's is not: here a lookup of the update host would wait for a silent name server.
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
