#pragma once

#include <processor/KelvraAudioProcessor.h>

#include "CustomLookAndFeel.h"
#include "CustomLookAndFeel_NotificationBtn.h"
#include "SwitchLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

// The plug-in's fixed 350 x 600 bitmap window. Its controls are built from the processor's
// parameter list; each carries its parameter's name, by which its listener finds the
// parameter again. A 50 ms timer polls the parameters back into the controls, so host
// automation is shown without ever being echoed. Children, bottom to top: the Enable switch,
// the Level fader, the Turbo, Safe and Monitor switches, the logo, the readout's click area
// and the update badge.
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

    // One tick of the 50 ms refresh: the controls and the readout take the parameters' values,
    // and while the editor is showing the badge follows the update check and the face is redrawn.
    void timerCallback() override;

    // The number the readout shows: Level in dB or in percent, as of the last tick.
    double getDisplayValue() const noexcept { return displayValue; }

private:
    // A switch of the window face: its parameter, its two-frame image and where it sits.
    struct SwitchRow
    {
        juce::AudioParameterBool* KelvraAudioProcessor::Parameters::*parameter;
        const char* image;
        int imageSize;
        juce::Point<int> position;
    };

    static const std::array<SwitchRow, 4> switchRows;

    struct Switch
    {
        std::unique_ptr<SwitchLookAndFeel> lookAndFeel;
        std::unique_ptr<juce::ToggleButton> button;
    };

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    void addSwitch (juce::AudioParameterBool& parameter);
    void addFader (juce::AudioParameterFloat& parameter);
    void setUpImageButtons();

    void drawReadout (juce::Graphics& g, double value);
    void drawReadoutGlyph (juce::Graphics& g, int x, char c);

    juce::AudioParameterFloat* getParameterForSlider (juce::Slider* slider) const;
    juce::AudioParameterBool* getParameterForButton (juce::Button* button) const;

    // Opens the about box, or the update notice while a newer version is known.
    void showAboutWindow();
    void showAboutBox (const juce::String& title, const juce::String& body);
    void updateNoticeClosed (int result, const juce::String& aboutTitle, const juce::String& aboutBody);
    void aboutWindowClosed (int result);

    KelvraAudioProcessor& audioProcessor;

    // Declared ahead of the controls so that they outlive them; the destructor also detaches
    // every control before anything is released.
    CustomLookAndFeel faderLookAndFeel;
    CustomLookAndFeel_NotificationBtn noticeLookAndFeel;

    std::array<Switch, switchRows.size()> switches; // in the order of switchRows
    std::unique_ptr<juce::Slider> levelSlider;
    juce::ImageButton logoButton;
    juce::ImageButton unitButton; // an invisible click area over the readout
    juce::ImageButton noticeButton;

    // The number the readout shows, in the unit chosen by the processor; written by the timer only.
    double displayValue = 0.0;

    std::unique_ptr<juce::AlertWindow> updateNoticeWindow;
    std::unique_ptr<juce::AlertWindow> aboutWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvraAudioProcessorEditor)
};
