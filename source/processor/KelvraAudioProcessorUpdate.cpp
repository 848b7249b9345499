#include "KelvraAudioProcessor.h"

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

    updateAvailable.store (stream != nullptr && statusCode == 202);
}
