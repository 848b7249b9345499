#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The editor's controls, found as any caller finds a component's children: by their place
// among them, from bottom to top. A child of another kind than expected fails the test.
struct EditorControls
{
    juce::ToggleButton& enable;
    juce::Slider& level;
    juce::ToggleButton& turbo;
    juce::ToggleButton& safe;
    juce::ToggleButton& monitor;
    juce::ImageButton& logo;
    juce::ImageButton& unit; // the invisible click area over the readout
    juce::ImageButton& notice; // the update badge
};

EditorControls controlsOf (juce::Component& editor);

// Every alert window that exists now, shown or hidden.
std::vector<juce::AlertWindow*> existingAlertWindows();

// Mouse gestures delivered straight to a component, as the framework's mouse handling would.
namespace mouse
{
    void press (juce::Component& target, juce::Point<float> position);
    void dragTo (juce::Component& target, juce::Point<float> from, juce::Point<float> to);
    void release (juce::Component& target, juce::Point<float> from, juce::Point<float> at);
    void click (juce::Component& target);
}
