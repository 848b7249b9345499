#pragma once

#include <processor/KelvraAudioProcessor.h>

#include "CustomLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The plug-in's fixed 350 x 600 bitmap window. Its controls are built from the processor's
// parameter list and bound to the parameters by name; a 50 ms timer polls the parameters
// back into the controls, so host automation is shown without ever being echoed.
class KelvraAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                         private juce::Slider::Listener,
                                         private juce::Timer,
                                         private juce::Button::Listener
{
public:
    explicit KelvraAudioProcessorEditor (KelvraAudioProcessor& processorToEdit);
    ~KelvraAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;

    void timerCallback() override;

    void buttonClicked (juce::Button* button) override;

    // Opens the about box, or the update notice while a newer version is known.
    void showAboutWindow();

private:
    // Declared ahead of the controls so that they outlive them; the destructor also
    // detaches every control before anything is released.
    std::unique_ptr<CustomLookAndFeel> faderLookAndFeel;
    std::unique_ptr<CustomLookAndFeel_EnableBtn> enableLookAndFeel;
    std::unique_ptr<CustomLookAndFeel_TurboBtn> turboLookAndFeel;
    std::unique_ptr<CustomLookAndFeel_SafeBtn> safeLookAndFeel;
    std::unique_ptr<CustomLookAndFeel_MonitorBtn> monitorLookAndFeel;
    std::unique_ptr<CustomLookAndFeel_NoticationBtn> noticeLookAndFeel;

public:
    KelvraAudioProcessor& audioProcessor;

    std::unique_ptr<juce::ToggleButton> enableButton;
    std::unique_ptr<juce::ToggleButton> turboButton;
    std::unique_ptr<juce::ToggleButton> safeButton;
    std::unique_ptr<juce::ToggleButton> monitorButton;
    juce::ImageButton logoButton;
    juce::ImageButton unitButton;
    std::unique_ptr<juce::Slider> levelSlider;

    // The number the readout shows, in the unit chosen by isDecibel; written by the timer only.
    double displayValue = 0.0;

    juce::ImageButton noticeButton;
    std::unique_ptr<juce::AlertWindow> updateNoticeWindow;
    std::unique_ptr<juce::AlertWindow> aboutWindow;

private:
    void addSwitch (juce::AudioParameterBool& parameter);
    void addFader (juce::AudioParameterFloat& parameter);
    std::unique_ptr<juce::ToggleButton> makeSwitch (const juce::AudioParameterBool& parameter, juce::LookAndFeel& switchLookAndFeel);
    void setUpImageButtons();

    void drawReadout (juce::Graphics& g, double value);
    void drawReadoutGlyph (juce::Graphics& g, int x, char c);

    juce::AudioParameterFloat* getParameterForSlider (juce::Slider* slider) const;
    juce::AudioParameterBool* getParameterForButton (juce::Button* button) const;

    void showAboutBox (const juce::String& title, const juce::String& body);
    void updateNoticeClosed (int result, const juce::String& aboutTitle, const juce::String& aboutBody);
    void aboutWindowClosed (int result);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvraAudioProcessorEditor)
};
