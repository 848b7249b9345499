#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

// The tests run on a thread of their own while the main thread runs the framework's message
// loop, as in a host: asynchronous clicks, modal callbacks and window events are delivered
// by the real loop, and a test hands work to it through onMessageThread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;

    int result = 1;
    std::thread tests ([&result]
    {
        result = RUN_ALL_TESTS();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    tests.join();
    return result;
}
