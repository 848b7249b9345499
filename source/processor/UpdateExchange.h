#pragma once

#include <memory>
#include <optional>
#include <string>

// One request of the update check and the head of its answer: a GET of the address, with no
// redirect followed and the body never read. It allows UpdateExchange::timeOutMs to connect
// (the name lookup included) and as long again for the head. Linux drives libcurl itself; the
// other systems use the framework's URL stream.
class UpdateExchange final
{
public:
    static constexpr int timeOutMs = 3000;

    struct Answer
    {
        int status = 0;
        std::string location; // the Location header of a redirect, as sent; empty otherwise
    };

    UpdateExchange();
    ~UpdateExchange();

    // Blocks the calling thread until the head of the answer has arrived or the attempt has
    // failed; nothing when no answer came or the exchange was cancelled.
    std::optional<Answer> ask (const std::string& address);

    // From any other thread: the exchange under way, and every later one, ends. On Linux that
    // takes at most 10 ms (a name lookup's wait looks at cancellation that often) and no wait
    // otherwise; elsewhere, as long as the system's client takes to end a cancelled request.
    void cancel();

private:
    struct State; // each system's own
    std::unique_ptr<State> state;

    UpdateExchange (const UpdateExchange&) = delete;
    UpdateExchange& operator= (const UpdateExchange&) = delete;
};
