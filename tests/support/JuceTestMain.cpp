#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The framework's message manager and singletons live for the whole test run.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI framework;
    return RUN_ALL_TESTS();
}
