#include "StressSupport.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The framework's message manager and singletons live for the whole test run. Where the system
// allows it (root on Linux), the run leaves the machine's network first, so that the update
// checks of the plug-ins it loads fail at once instead of depending on the machine's name
// servers; tests that need a network make their own on the loopback interface.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    stress::leaveTheNetwork();
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
