#pragma once

#include <juce_core/juce_core.h>

// The one request of an instance's update check: a GET whose answer matters only by its
// status code. run() blocks the calling thread until the answer has arrived or the attempt
// has failed, within the time-outs; cancel(), from any other thread, makes the request end
// at its next step, so that an instance can be destroyed without waiting for the network.
class UpdateRequest final
{
public:
    static constexpr int timeOutMs = 3000;

    explicit UpdateRequest (const juce::URL& address);

    // The answer's status code, or 0 when no answer came.
    int run();

    void cancel();

private:
    const juce::URL address;
    juce::WebInputStream stream;

    JUCE_DECLARE_NON_COPYABLE (UpdateRequest)
};
