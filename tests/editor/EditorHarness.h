#pragma once

#include <EditorControls.h>

#include <editor/KelvraAudioProcessorEditor.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

// A processor with its editor, driven without a display: the editor's own timer never
// fires here (no message loop runs), so each test calls timerCallback itself.
struct EditorHarness
{
    EditorHarness();
    explicit EditorHarness (juce::AudioProcessorParameter* extraParameter);

    void tick() { editor->timerCallback(); }
    EditorControls controls() { return controlsOf (*editor); }
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    KelvraAudioProcessor processor;
    std::unique_ptr<KelvraAudioProcessorEditor> editor;
};

// Records what a host would hear from the parameters: gesture starts and ends, and values.
class HostRecorder final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostRecorder (juce::AudioProcessor& processor);
    ~HostRecorder() override;

    std::vector<std::string> events;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    std::string idOf (int parameterIndex) const;

    juce::AudioProcessor& processor;
};

// The image embedded under a name, as the editor fetches it.
juce::Image embedded (const char* name);

// Dismisses and deletes any alert windows left open.
void closeAlertWindows();
std::vector<juce::AlertWindow*> openAlertWindows();
