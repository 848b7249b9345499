#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <future>

// Runs a function on the message thread and waits for its result.
template <typename Function>
auto onMessageThread (Function&& function) -> decltype (function())
{
    std::packaged_task<decltype (function())()> task (std::forward<Function> (function));
    auto result = task.get_future();
    juce::MessageManager::callAsync ([&task] { task(); });
    return result.get();
}

// Lets the message loop deliver everything posted so far, and what that posts in turn.
inline void flushMessages()
{
    for (int round = 0; round < 3; ++round)
        onMessageThread ([] {});
}

// Polls a condition on the message thread until it holds or the time runs out.
inline bool eventually (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! onMessageThread (condition))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}
