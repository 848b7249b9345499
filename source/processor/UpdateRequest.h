#pragma once

#include "UpdateCancellation.h"

#include <cstddef>
#include <string>

// The update check's request: a GET of the address whose answer matters only by its status
// code. It follows at most maxRedirects redirects, none of which may leave the scheme of the
// address (HTTPS in a built plug-in). run() blocks the calling thread until the answer has
// arrived or the attempt has failed, within the exchanges' time-outs (UpdateExchange); cancel(),
// from any other thread, makes run() return as soon as the exchange under way has stopped
// waiting for the network, so that an instance can be destroyed without waiting for it.
class UpdateRequest final
{
public:
    static constexpr int maxRedirects = 5;

    // The longest Location followed: the request line that common servers accept by default
    // (8 KB) would hold no longer target anyway.
    static constexpr size_t maxLocationLength = 8192;

    explicit UpdateRequest (std::string address);

    // The status code of the last answer, or 0 when no answer came or a redirect was refused.
    int run();

    void cancel();

private:
    const std::string address;
    UpdateCancellation cancellation;
};
