#include "UpdateRequest.h"

#if JUCE_LINUX
 #include <netdb.h>
 #include <resolv.h>

 #include <cstdlib>
#endif

namespace
{
#if JUCE_LINUX
    // Through a proxy the name is resolved by the proxy, not here.
    bool usesProxy()
    {
        for (const auto* variable : { "https_proxy", "HTTPS_PROXY", "http_proxy", "all_proxy", "ALL_PROXY" })
            if (const auto* value = std::getenv (variable); value != nullptr && *value != 0)
                return true;

        return false;
    }

    // The framework's Linux client resolves names through libcurl, which neither bounds the
    // system resolver by the connection time-out nor lets a cancelled request go before the
    // resolver has returned: a silent name server would hold the request, and with it the
    // destruction of the instance, for the resolver's own time-outs (ten seconds and more).
    // So the name is looked up here first, with this thread's resolver (its own copy of the
    // system settings) allowed one attempt of one second per name server; only a name that
    // resolves goes on to the request.
    bool nameResolves (const juce::String& host)
    {
        if (usesProxy())
            return true;

        if (res_init() == 0)
        {
            _res.retrans = 1;
            _res.retry = 1;
            _res.options |= RES_NORELOAD;
        }

        addrinfo hints {};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* addresses = nullptr;
        const auto resolved = ::getaddrinfo (host.toRawUTF8(), nullptr, &hints, &addresses) == 0;

        if (addresses != nullptr)
            ::freeaddrinfo (addresses);

        return resolved;
    }
#else
    // Elsewhere the framework's client bounds the whole request, name lookup included.
    bool nameResolves (const juce::String&)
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
    if (! nameResolves (address.getDomain()))
        return 0;

    // An answer counts only when the whole exchange ended without an error.
    return stream.connect (nullptr) && ! stream.isError() ? stream.getStatusCode() : 0;
}

// The framework's clients make a cancelled stream refuse to connect, and end a connection
// under way at its next step.
void UpdateRequest::cancel()
{
    stream.cancel();
}
