#include "UpdateExchange.h"
#include "UriReference.h"

#include <juce_core/juce_core.h>

// The framework's URL stream, on the systems whose clients end a request as soon as it is
// cancelled (WinINet closes the request's handles). It is asked to follow no redirect: the
// update request follows them itself.
struct UpdateExchange::State
{
    const std::string scheme;
    UpdateCancellation& cancellation;
};

UpdateExchange::UpdateExchange (std::string scheme, UpdateCancellation& cancellation)
    : state (std::make_unique<State> (State { std::move (scheme), cancellation }))
{
}

UpdateExchange::~UpdateExchange() = default;

std::optional<UpdateExchange::Answer> UpdateExchange::ask (const std::string& address)
{
    // The framework's client takes other schemes too.
    if (UriReference::schemeOf (address) != state->scheme)
        return {};

    juce::WebInputStream stream (juce::URL (juce::String (address)), false);
    stream.withConnectionTimeout (timeOutMs).withNumRedirectsToFollow (0);
    const UpdateCancellation::WakerScope waking (state->cancellation, [&stream] { stream.cancel(); });

    if (state->cancellation.isCancelled())
        return {};

    // An answer counts only when the exchange ended without an error.
    if (! stream.connect (nullptr) || stream.isError())
        return {};

    return Answer { stream.getStatusCode(), stream.getResponseHeaders()["Location"].toStdString() };
}
