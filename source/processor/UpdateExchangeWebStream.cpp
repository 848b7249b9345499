#include "UpdateExchange.h"

#include <juce_core/juce_core.h>

#include <mutex>

// The framework's URL stream, on the systems whose clients end a request as soon as it is
// cancelled (WinINet closes the request's handles). It is asked to follow no redirect: the
// update request follows them itself.
struct UpdateExchange::State
{
    std::mutex lock;
    bool cancelled = false;
    std::unique_ptr<juce::WebInputStream> stream;
};

UpdateExchange::UpdateExchange() : state (std::make_unique<State>()) {}
UpdateExchange::~UpdateExchange() = default;

std::optional<UpdateExchange::Answer> UpdateExchange::ask (const std::string& address)
{
    auto& stream = state->stream;

    {
        const std::lock_guard<std::mutex> guard (state->lock);

        if (state->cancelled)
            return {};

        stream = std::make_unique<juce::WebInputStream> (juce::URL (juce::String (address)), false);
        stream->withConnectionTimeout (timeOutMs).withNumRedirectsToFollow (0);
    }

    // An answer counts only when the exchange ended without an error.
    const auto answered = stream->connect (nullptr) && ! stream->isError();
    const auto answer = Answer { stream->getStatusCode(), stream->getResponseHeaders()["Location"].toStdString() };

    const std::lock_guard<std::mutex> guard (state->lock);
    stream.reset();
    return answered ? std::optional<Answer> (answer) : std::nullopt;
}

void UpdateExchange::cancel()
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->cancelled = true;

    if (state->stream != nullptr)
        state->stream->cancel();
}
