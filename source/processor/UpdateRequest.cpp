#include "UpdateRequest.h"

#include "UpdateExchange.h"
#include "UriReference.h"

#include <algorithm>

namespace
{
    bool isRedirect (const UpdateExchange::Answer& answer)
    {
        const auto s = answer.status;
        return (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && ! answer.location.empty();
    }

    // No longer than the bound, and free of control bytes, which no address holds: a NUL among
    // them would cut the address short on its way to the client.
    bool isFollowable (const std::string& location)
    {
        return location.size() <= UpdateRequest::maxLocationLength
            && std::none_of (location.begin(), location.end(), [] (unsigned char c) { return c < 0x20 || c == 0x7f; });
    }
}

UpdateRequest::UpdateRequest (std::string addressToAsk) : address (std::move (addressToAsk)) {}

int UpdateRequest::run()
{
    const auto scheme = UriReference::schemeOf (address);
    UpdateExchange exchange (scheme, cancellation);
    auto next = address;

    for (int redirects = 0;; ++redirects)
    {
        const auto answer = exchange.ask (next);

        if (! answer)
            return 0;

        if (! isRedirect (*answer))
            return answer->status;

        if (redirects == maxRedirects || ! isFollowable (answer->location))
            return 0;

        next = UriReference::split (answer->location).resolvedAgainst (UriReference::split (next)).text();

        if (UriReference::schemeOf (next) != scheme)
            return 0;
    }
}

void UpdateRequest::cancel()
{
    cancellation.cancel();
}
