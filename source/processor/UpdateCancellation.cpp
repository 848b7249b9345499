#include "UpdateCancellation.h"

void UpdateCancellation::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    cancelled = true;

    if (wake)
        wake();
}

// Under the lock, so that cancel() never calls a waker whose exchange has moved on.
void UpdateCancellation::setWaker (std::function<void()> waker)
{
    const std::lock_guard<std::mutex> guard (lock);
    wake = std::move (waker);
}

UpdateCancellation::WakerScope::WakerScope (UpdateCancellation& cancellation, std::function<void()> waker)
    : owner (cancellation)
{
    owner.setWaker (std::move (waker));
}

UpdateCancellation::WakerScope::~WakerScope()
{
    owner.setWaker (nullptr);
}
