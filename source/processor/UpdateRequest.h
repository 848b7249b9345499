#pragma once

#include "UpdateExchange.h"

#include <string>

// The update check's request: a GET of the address whose answer matters only by its status
// code. It follows at most maxRedirects redirects, none of which may leave the scheme of the
// address (HTTPS in a built plug-in). run() blocks the calling thread until the answer has
// arrived or the attempt has failed, within the exchanges' time-outs; cancel(), from any
// other thread, makes run() return as soon as the exchange under way has ended (within 10 ms
// on Linux; see UpdateExchange::cancel), so that an instance can be destroyed without
// waiting for the network.
class UpdateRequest final
{
public:
    static constexpr int maxRedirects = 5;

    explicit UpdateRequest (std::string address);

    // The status code of the last answer, or 0 when no answer came or a redirect was refused.
    int run();

    void cancel();

    // A redirect's target: the Location reference resolved against the address it came from,
    // as a browser resolves a link (the fragment left out).
    static std::string resolve (const std::string& base, const std::string& reference);

private:
    const std::string address;
    UpdateExchange exchange;
};
