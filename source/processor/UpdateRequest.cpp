#include "UpdateRequest.h"

#if JUCE_LINUX
 #include <netdb.h>

 #include <algorithm>
 #include <chrono>
 #include <cstdlib>
 #include <memory>
 #include <mutex>
 #include <vector>
#endif

namespace
{
#if JUCE_LINUX
    // The framework's Linux client resolves names through libcurl, which neither bounds the
    // system resolver by the connection time-out nor lets a cancelled request go before the
    // resolver has returned: a silent name server would hold the request, and with it the
    // destruction of the instance, for the resolver's own time-outs (ten seconds and more).
    // So the host name is looked up first in the C library's asynchronous resolver, which the
    // check can leave at its time-out or when it is cancelled.
    struct Lookup
    {
        explicit Lookup (const juce::String& host)
            : name (host.toStdString())
        {
            hints.ai_socktype = SOCK_STREAM;
            request.ar_name = name.c_str();
            request.ar_request = &hints;
        }

        ~Lookup()
        {
            if (request.ar_result != nullptr)
                ::freeaddrinfo (request.ar_result);
        }

        bool finished() { return ::gai_error (&request) != EAI_INPROGRESS; }

        std::string name;
        addrinfo hints {};
        gaicb request {};
    };

    // A lookup that the C library could not cancel goes on in its own resolver thread and
    // writes into the request when it ends: such requests are kept here until then.
    class AbandonedLookups
    {
    public:
        void keep (std::unique_ptr<Lookup> lookup)
        {
            const std::lock_guard<std::mutex> guard (lock);
            lookups.erase (std::remove_if (lookups.begin(), lookups.end(), [] (auto& kept) { return kept->finished(); }), lookups.end());
            lookups.push_back (std::move (lookup));
        }

    private:
        std::mutex lock;
        std::vector<std::unique_ptr<Lookup>> lookups;
    };

    AbandonedLookups abandonedLookups;

    // Through a proxy the name is resolved by the proxy, not here.
    bool usesProxy()
    {
        for (const auto* variable : { "https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY" })
            if (const auto* value = std::getenv (variable); value != nullptr && *value != 0)
                return true;

        return false;
    }

    bool nameResolves (const juce::String& host, const std::atomic<bool>& cancelled)
    {
        if (usesProxy())
            return true;

        auto lookup = std::make_unique<Lookup> (host);
        gaicb* requests[] = { &lookup->request };

        if (::getaddrinfo_a (GAI_NOWAIT, requests, 1, nullptr) != 0)
            return false;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (UpdateRequest::timeOutMs);

        while (! lookup->finished())
        {
            if (cancelled.load() || std::chrono::steady_clock::now() >= deadline)
            {
                if (::gai_cancel (&lookup->request) == EAI_NOTCANCELED)
                    abandonedLookups.keep (std::move (lookup));

                return false;
            }

            // Woken by the end of the lookup, else every 50 ms to see the time and cancel().
            const timespec slice { 0, 50'000'000 };
            ::gai_suspend (requests, 1, &slice);
        }

        return ::gai_error (&lookup->request) == 0;
    }
#else
    // Elsewhere the framework's client bounds the whole request, name lookup included.
    bool nameResolves (const juce::String&, const std::atomic<bool>&)
    {
        return true;
    }
#endif
}

UpdateRequest::UpdateRequest (const juce::URL& addressToAsk)
    : address (addressToAsk), stream (address, false)
{
    stream.withConnectionTimeout (timeOutMs).withNumRedirectsToFollow (5);
}

int UpdateRequest::run()
{
    if (! nameResolves (address.getDomain(), cancelled))
        return 0;

    // An answer counts only when the whole exchange ended without an error.
    return stream.connect (nullptr) && ! stream.isError() ? stream.getStatusCode() : 0;
}

void UpdateRequest::cancel()
{
    cancelled = true;
    stream.cancel();
}
