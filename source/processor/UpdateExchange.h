#pragma once

#include "UpdateCancellation.h"

#include <memory>
#include <optional>
#include <string>

// The exchanges of one update check with the server: GETs of an address, each with no redirect
// followed and the body never read, and the head of each answer. Each allows
// UpdateExchange::timeOutMs to connect (the name lookup included) and as long again, from the
// moment the request has gone out, for the head. An exchange object lives for one check: on
// Linux it holds libcurl's handle for the check's exchanges (with their connections and looked-up
// names) and drives libcurl itself; the other systems use the framework's URL stream.
class UpdateExchange final
{
public:
    static constexpr int timeOutMs = 3000;

    struct Answer
    {
        int status = 0;
        std::string location; // the Location header of the answer, as sent; empty when there is none
    };

    // Only addresses of the scheme are asked ("https" in a built plug-in). The cancellation ends
    // the exchange under way and every later one. Made on the thread that runs the check, which
    // on Linux then blocks SIGPIPE (see UpdateExchangeCurl.cpp).
    UpdateExchange (std::string scheme, UpdateCancellation& cancellation);
    ~UpdateExchange();

    // Blocks the calling thread until the head of the answer has arrived or the attempt has
    // failed; nothing when no answer came, the address has another scheme or the check was
    // cancelled.
    std::optional<Answer> ask (const std::string& address);

private:
    struct State; // each system's own
    std::unique_ptr<State> state;

    UpdateExchange (const UpdateExchange&) = delete;
    UpdateExchange& operator= (const UpdateExchange&) = delete;
};
