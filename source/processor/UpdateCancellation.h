#pragma once

#include <atomic>
#include <functional>
#include <mutex>

// Ends an update check from another thread. The exchange under way lends cancel() a way to
// wake its wait for the network, for as long as it waits; so a cancelled check stops waiting
// at once, in whatever state it is.
class UpdateCancellation final
{
public:
    // From any thread: the check ends, and the exchange under way, if any, is woken.
    void cancel();

    bool isCancelled() const noexcept { return cancelled.load(); }

    // Lends cancel() the waker for the scope's lifetime. An exchange looks at isCancelled()
    // after making the scope, so that a cancellation just before it is not missed.
    class WakerScope final
    {
    public:
        WakerScope (UpdateCancellation& cancellation, std::function<void()> waker);
        ~WakerScope();

    private:
        UpdateCancellation& owner;

        WakerScope (const WakerScope&) = delete;
        WakerScope& operator= (const WakerScope&) = delete;
    };

private:
    void setWaker (std::function<void()> waker);

    std::mutex lock;
    std::function<void()> wake;
    std::atomic<bool> cancelled { false };
};
