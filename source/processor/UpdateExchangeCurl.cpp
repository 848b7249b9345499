#include "UpdateExchange.h"

#include "NameLookup.h"
#include "ProxyRoute.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <strings.h>

// libcurl driven directly, so that a cancelled exchange ends within 10 ms in every state.
// libcurl never looks a name up itself: its threaded resolver cannot be abandoned, and removing a
// transfer joins it, which would hold the instance's destruction for the resolver's own
// time-outs. The names are looked up here, in a way that can be abandoned, and handed to
// libcurl with CURLOPT_RESOLVE; the proxy is chosen here for the same reason. The waits are
// libcurl's own poll, which cancel() wakes.
namespace
{
    using Clock = std::chrono::steady_clock;
    using Endpoint = ProxyRoute::Endpoint;

    constexpr auto timeOut = std::chrono::milliseconds (UpdateExchange::timeOutMs);

    using HostList = std::unique_ptr<curl_slist, decltype (&curl_slist_free_all)>;

    // The head of the answer, as libcurl hands it over line by line.
    struct Head
    {
        CURL* easy = nullptr;
        std::string location;
        bool complete = false;
    };

    std::string trimmed (const std::string& text)
    {
        const auto first = text.find_first_not_of (" \t\r\n");
        return first == std::string::npos ? std::string() : text.substr (first, text.find_last_not_of (" \t\r\n") - first + 1);
    }

    size_t readHeaderLine (char* data, size_t size, size_t count, void* userData)
    {
        auto& head = *static_cast<Head*> (userData);
        const std::string line (data, size * count);
        constexpr char locationName[] = "location:";

        if (trimmed (line).empty())
        {
            // A blank line ends a head; an interim (1xx) one is followed by the answer's own.
            long status = 0;
            curl_easy_getinfo (head.easy, CURLINFO_RESPONSE_CODE, &status);
            head.complete = status >= 200;

            if (! head.complete)
                head.location.clear();
        }
        else if (head.location.empty() && ::strncasecmp (line.c_str(), locationName, sizeof (locationName) - 1) == 0)
        {
            head.location = trimmed (line.substr (sizeof (locationName) - 1));
        }

        return size * count;
    }

    size_t discardBody (char*, size_t size, size_t count, void*)
    {
        return size * count;
    }

    int millisecondsUntil (Clock::time_point time)
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds> (time - Clock::now()).count();
        return (int) std::max<decltype (left)> (left, 1);
    }

    // Each named endpoint's addresses as a CURLOPT_RESOLVE entry ("host:port:address,..."), or
    // nothing when a name was not found by the deadline or the wait was cancelled.
    std::optional<HostList> lookUp (const std::vector<Endpoint>& endpoints, Clock::time_point deadline, const std::atomic<bool>& cancelled)
    {
        std::vector<Endpoint> named;
        std::copy_if (endpoints.begin(), endpoints.end(), std::back_inserter (named), [] (const Endpoint& e) { return ! e.host.empty() && ! ProxyRoute::isAddress (e.host); });

        std::vector<std::string> names;
        std::transform (named.begin(), named.end(), std::back_inserter (names), [] (const Endpoint& e) { return e.host; });

        NameLookup lookup (names);

        if (! lookup.wait (deadline, cancelled))
            return {};

        HostList hosts (nullptr, &curl_slist_free_all);

        for (size_t i = 0; i < named.size(); ++i)
        {
            auto entry = named[i].host + ":" + std::to_string (named[i].port) + ":";

            for (const auto& address : lookup.addressesOf (i))
                entry += address + ",";

            entry.pop_back();
            auto* list = curl_slist_append (hosts.get(), entry.c_str());

            if (list == nullptr)
                return {};

            hosts.release();
            hosts.reset (list);
        }

        return hosts;
    }

    // The request as it goes out: a GET with libcurl's headers (Host, User-Agent, Accept),
    // only the address's scheme allowed, the certificate and host name checked against the
    // system's CA store, no redirect followed, the proxy as chosen.
    bool configure (CURL* easy, const std::string& address, const std::string& scheme, const ProxyRoute& route,
                    curl_slist* hosts, Head& head, Clock::time_point connectDeadline)
    {
        const auto userAgent = std::string ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

        return curl_easy_setopt (easy, CURLOPT_URL, address.c_str()) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, scheme.c_str()) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_RESOLVE, hosts) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_PROXY, route.proxy.c_str()) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_NOPROXY, "") == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) millisecondsUntil (connectDeadline)) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, readHeaderLine) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_HEADERDATA, &head) == CURLE_OK
            && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, discardBody) == CURLE_OK;
    }

    bool requestSent (CURL* easy)
    {
        curl_off_t sinceStart = 0;
        return curl_easy_getinfo (easy, CURLINFO_PRETRANSFER_TIME_T, &sinceStart) == CURLE_OK && sinceStart > 0;
    }

    // Runs the transfer until the head of the answer is complete, the head's time-out has run
    // out after the request went out, libcurl has ended it (the connection's time-out among its
    // reasons) or the exchange is cancelled. The rest of the answer is left unread.
    bool runUntilHead (CURLM* multi, CURL* easy, const Head& head, const std::atomic<bool>& cancelled)
    {
        std::optional<Clock::time_point> headDeadline;

        for (;;)
        {
            auto running = 0;
            const auto performed = curl_multi_perform (multi, &running) == CURLM_OK;

            if (head.complete || ! performed || running == 0 || cancelled)
                return head.complete;

            if (! headDeadline && requestSent (easy))
                headDeadline = Clock::now() + timeOut;

            if (headDeadline && Clock::now() >= *headDeadline)
                return false;

            // libcurl shortens the wait to its own next time-out; cancel() wakes it.
            curl_multi_poll (multi, nullptr, 0, headDeadline ? millisecondsUntil (*headDeadline) : UpdateExchange::timeOutMs, nullptr);
        }
    }
}

struct UpdateExchange::State
{
    CURLM* const multi = curl_multi_init();
    std::atomic<bool> cancelled { false };
};

UpdateExchange::UpdateExchange() : state (std::make_unique<State>()) {}

UpdateExchange::~UpdateExchange()
{
    if (state->multi != nullptr)
        curl_multi_cleanup (state->multi);
}

std::optional<UpdateExchange::Answer> UpdateExchange::ask (const std::string& address)
{
    const auto target = ProxyRoute::targetOf (address);

    if (state->multi == nullptr || ! target || state->cancelled)
        return {};

    const auto route = ProxyRoute::choose (*target, [] (const char* name) { return std::getenv (name); });

    if (! route)
        return {};

    const auto connectDeadline = Clock::now() + timeOut;
    const auto hosts = lookUp (route->endpointsToLookUp, connectDeadline, state->cancelled);

    if (! hosts)
        return {};

    std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> easy (curl_easy_init(), &curl_easy_cleanup);
    Head head;
    head.easy = easy.get();

    if (easy == nullptr || ! configure (easy.get(), address, target->scheme, *route, hosts->get(), head, connectDeadline)
        || curl_multi_add_handle (state->multi, easy.get()) != CURLM_OK)
        return {};

    const auto complete = runUntilHead (state->multi, easy.get(), head, state->cancelled);
    curl_multi_remove_handle (state->multi, easy.get());

    if (! complete)
        return {};

    long status = 0;
    curl_easy_getinfo (easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return Answer { (int) status, head.location };
}

void UpdateExchange::cancel()
{
    state->cancelled = true;

    if (state->multi != nullptr)
        curl_multi_wakeup (state->multi);
}
