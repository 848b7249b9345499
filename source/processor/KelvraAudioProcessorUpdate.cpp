#include "KelvraAudioProcessor.h"

#include <system_error>

void KelvraAudioProcessor::startBackgroundThreads()
{
    auto expected = false;

    if (! threadsStarted.compare_exchange_strong (expected, true))
        return;

    updateRequest = std::make_unique<UpdateRequest> (juce::URL (juce::String (KELVRA_UPDATE_URL) + "?v=" + JucePlugin_VersionString));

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

// Only the status code is used: 202 means a newer version exists.
void KelvraAudioProcessor::checkForUpdate()
{
    updateAvailable.store (updateRequest->run() == 202, std::memory_order_seq_cst);
}

// The destructor cancels the request before it joins the thread, so that an instance is
// destroyed at once whatever the network does; the result would have no reader anyway.
void KelvraAudioProcessor::stopBackgroundThreads()
{
    if (updateRequest != nullptr)
        updateRequest->cancel();

    if (updateThread.joinable())
        updateThread.join();
}
