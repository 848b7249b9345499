#include "KelvraAudioProcessor.h"

#include <system_error>

void KelvraAudioProcessor::startBackgroundThreads()
{
    auto expected = false;

    if (! threadsStarted.compare_exchange_strong (expected, true))
        return;

    // Without a thread the instance works on without the check: the flag stays false
    // and the destructor finds nothing to join.
    try
    {
        updateThread = std::thread ([this] { checkForUpdate(); });
    }
    catch (const std::system_error&)
    {
    }
}

// Only the status code is used: 202 means a newer version exists. The framework applies the
// connection time-out to the wait for the answer as well (curl gives up once less than 100
// bytes arrived in 3 s), so a server that accepts and never answers cannot hold the
// destructor's join for longer than that.
void KelvraAudioProcessor::checkForUpdate()
{
    const juce::URL url (juce::String (KELVRA_UPDATE_URL) + "?v=" + JucePlugin_VersionString);

    juce::StringPairArray responseHeaders;
    int statusCode = 0;

    const auto stream = url.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                   .withConnectionTimeoutMs (3000)
                                                   .withResponseHeaders (&responseHeaders)
                                                   .withStatusCode (&statusCode)
                                                   .withNumRedirectsToFollow (5));

    updateAvailable.store (stream != nullptr && statusCode == 202, std::memory_order_seq_cst);
}
