#include "KelvraAudioProcessor.h"
#include "UpdateEndpoint.h"

#include <system_error>

void KelvraAudioProcessor::startUpdateCheck()
{
    auto expected = false;

    if (! threadsStarted.compare_exchange_strong (expected, true))
        return;

    updateRequest = std::make_unique<UpdateRequest> (std::string (updateEndpoint()) + "?v=" + JucePlugin_VersionString);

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

// Only the status code is used: 202 means a newer version exists. A check that throws (when
// memory runs out, say) has found nothing, and the exception must not reach the thread's end,
// where it would end the host.
void KelvraAudioProcessor::checkForUpdate() noexcept
{
    try
    {
        updateAvailable.store (updateRequest->run() == 202, std::memory_order_seq_cst);
    }
    catch (...)
    {
    }
}

void KelvraAudioProcessor::waitForUpdateCheck()
{
    if (updateThread.joinable())
        updateThread.join();
}

// The destructor cancels the request before it joins the thread: the request then stops
// waiting for the network, and the result would have no reader.
void KelvraAudioProcessor::stopUpdateCheck()
{
    if (updateRequest != nullptr)
        updateRequest->cancel();

    waitForUpdateCheck();
}
