#include "KelvraAudioProcessorEditor.h"

#include "DisplayLanguage.h"

#include <BinaryData.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace
{
    const int editorWidth = 350;
    const int editorHeight = 600;
    const int timerIntervalMs = 50;

    // The readout: five character slots from x = 78, glyph tops at y = 18.
    const int readoutLeft = 78;
    const int readoutTop = 18;
    const int readoutSlots = 5;
    const int digitCells = 11;
    const int minusCell = 10;
    // The point image is narrower than its advance suggests: the following digit overlaps it.
    const int pointOverlap = 4;

    juce::Image embeddedImage (const char* data, int size)
    {
        return juce::ImageCache::getFromMemory (data, size);
    }

    void drawWholeImage (juce::Graphics& g, const juce::Image& image, int x, int y)
    {
        g.drawImage (image, x, y, image.getWidth(), image.getHeight(), 0, 0, image.getWidth(), image.getHeight(), false);
    }

    // "%.1f" cut to five characters, always with a point: inside a host the process-wide C
    // locale may use a decimal comma. to_chars rounds like printf, to the nearest tenth.
    int formatReadout (double value, char (&text)[readoutSlots + 1])
    {
        // Room for the sign, every integer digit of the largest double, the point and a tenth.
        char formatted[std::numeric_limits<double>::max_exponent10 + 8];
        const auto result = std::to_chars (std::begin (formatted), std::end (formatted), value, std::chars_format::fixed, 1);
        const auto length = (int) std::min<std::ptrdiff_t> (result.ptr - formatted, readoutSlots);

        std::copy (formatted, formatted + length, text);
        text[length] = 0;
        return length;
    }

    // Equal within one single-precision epsilon, relative to the larger magnitude, or
    // within the smallest normal value; values that are not finite only equal themselves.
    bool sameLevel (float a, float b) noexcept
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const auto difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
            || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

    void setButtonImage (juce::ImageButton& button, const juce::Image& image)
    {
        // Same image in every state and a hit-test threshold of 0: the whole bounds take clicks.
        button.setImages (false, false, false,
                          image, 1.0f, juce::Colour(),
                          image, 1.0f, juce::Colour(),
                          image, 1.0f, juce::Colour(),
                          0.0f);
    }

    void showParamError (const juce::String& paramID)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "ParamError", "paramID : " + paramID, {}, nullptr, nullptr);
    }
}

//==============================================================================
const std::array<KelvraAudioProcessorEditor::SwitchRow, 4> KelvraAudioProcessorEditor::switchRows { {
    { &KelvraAudioProcessor::Parameters::enableParam, BinaryData::enable_button_png, BinaryData::enable_button_pngSize, { 12, 10 } },
    { &KelvraAudioProcessor::Parameters::turboParam, BinaryData::turbo_button_png, BinaryData::turbo_button_pngSize, { 72, 492 } },
    { &KelvraAudioProcessor::Parameters::safeParam, BinaryData::safe_switch_png, BinaryData::safe_switch_pngSize, { 256, 515 } },
    { &KelvraAudioProcessor::Parameters::monitorParam, BinaryData::monitor_switch_png, BinaryData::monitor_switch_pngSize, { 0, 515 } },
} };

KelvraAudioProcessorEditor::KelvraAudioProcessorEditor (KelvraAudioProcessor& processorToEdit)
    : AudioProcessorEditor (processorToEdit)
    , audioProcessor (processorToEdit)
{
    // Changes the process-wide default look-and-feel, so the dialogs follow it too.
    // Only Chinese and Japanese change it, so only they pay for the list of installed fonts.
    const auto language = getPreferredDisplayLanguage();
    const auto typeface = interfaceTypefaceFor (language).isEmpty() ? juce::String()
                                                                     : installedInterfaceTypefaceFor (language, juce::Font::findAllTypefaceNames());

    if (typeface.isNotEmpty())
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (typeface);

    // In host order, so that the controls stack as their parameters are listed.
    for (auto* parameter : audioProcessor.getParameters())
    {
        if (auto* boolean = dynamic_cast<juce::AudioParameterBool*> (parameter))
            addSwitch (*boolean);

        if (auto* number = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            addFader (*number);
    }

    setUpImageButtons();
    setSize (editorWidth, editorHeight);
    startTimer (timerIntervalMs);
}

KelvraAudioProcessorEditor::~KelvraAudioProcessorEditor()
{
    stopTimer();

    if (levelSlider != nullptr)
        levelSlider->setLookAndFeel (nullptr);

    for (auto& control : switches)
        if (control.button != nullptr)
            control.button->setLookAndFeel (nullptr);

    noticeButton.setLookAndFeel (nullptr);

    aboutWindow.reset();
    updateNoticeWindow.reset();
}

void KelvraAudioProcessorEditor::addSwitch (juce::AudioParameterBool& parameter)
{
    const auto row = std::find_if (switchRows.begin(), switchRows.end(), [&] (const SwitchRow& candidate)
                                   { return (audioProcessor.parameters().*candidate.parameter)->paramID == parameter.paramID; });

    if (row == switchRows.end())
    {
        showParamError (parameter.paramID);
        return;
    }

    auto& control = switches[(size_t) std::distance (switchRows.begin(), row)];
    control.lookAndFeel = std::make_unique<SwitchLookAndFeel> (row->image, row->imageSize);
    control.button = std::make_unique<juce::ToggleButton>();

    auto& button = *control.button;
    button.setName (parameter.getName (100));
    addAndMakeVisible (button);
    // Shown switched on until the first timer tick reads the parameter.
    button.setToggleState (true, juce::dontSendNotification);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.addListener (this);
    button.setLookAndFeel (control.lookAndFeel.get());
    button.setWantsKeyboardFocus (false);
}

void KelvraAudioProcessorEditor::addFader (juce::AudioParameterFloat& parameter)
{
    if (parameter.paramID != "dbMain")
    {
        showParamError (parameter.paramID);
        return;
    }

    levelSlider = std::make_unique<juce::Slider>();
    levelSlider->setName (parameter.getName (100));
    addAndMakeVisible (*levelSlider);
    levelSlider->setSliderStyle (juce::Slider::LinearVertical);
    levelSlider->addListener (this);
    levelSlider->setRange (0.0, 1.0, 0.001);
    // Drags move the value relative to where it was, 500 pixels for the whole range; a
    // click on the rail does not jump.
    levelSlider->setSliderSnapsToMousePosition (false);
    levelSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    levelSlider->setMouseDragSensitivity (500);
    levelSlider->setLookAndFeel (&faderLookAndFeel);
}

void KelvraAudioProcessorEditor::setUpImageButtons()
{
    const auto logo = embeddedImage (BinaryData::logo_png, BinaryData::logo_pngSize);
    const auto transparent = embeddedImage (BinaryData::transparent_png, BinaryData::transparent_pngSize);

    addAndMakeVisible (logoButton);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.setToggleState (true, juce::dontSendNotification);
    logoButton.addListener (this);
    setButtonImage (logoButton, logo);

    // An invisible click area over the readout.
    addAndMakeVisible (unitButton);
    unitButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    unitButton.addListener (this);
    setButtonImage (unitButton, transparent);

    // The badge's look-and-feel draws it from shapes, but an image button only paints
    // while it holds a valid image.
    addAndMakeVisible (noticeButton);
    noticeButton.setLookAndFeel (&noticeLookAndFeel);
    noticeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    noticeButton.setToggleState (true, juce::dontSendNotification);
    noticeButton.addListener (this);
    noticeButton.setVisible (false);
    setButtonImage (noticeButton, logo);
}

//==============================================================================
void KelvraAudioProcessorEditor::resized()
{
    // Absolute positions on the window face; control sizes come from their images, one frame
    // of a switch's two-frame image.
    for (size_t index = 0; index < switches.size(); ++index)
    {
        if (auto* button = switches[index].button.get())
        {
            const auto& row = switchRows[index];
            const auto image = embeddedImage (row.image, row.imageSize);
            button->setBounds (row.position.x, row.position.y, image.getWidth(), image.getHeight() / 2);
        }
    }

    if (levelSlider != nullptr)
        levelSlider->setBounds (0, 65, embeddedImage (BinaryData::fader_knob_png, BinaryData::fader_knob_pngSize).getWidth(), 416);

    noticeButton.setBounds (320, 6, 24, 24);

    const auto logo = embeddedImage (BinaryData::logo_png, BinaryData::logo_pngSize);
    logoButton.setBounds (185, 11, logo.getWidth(), logo.getHeight());

    unitButton.setBounds (79, 12, 97, 41);
}

//==============================================================================
void KelvraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    // The two backgrounds differ only in the grilles, which glow while Turbo is on.
    if (audioProcessor.parameters().turboParam->get())
        drawWholeImage (g, embeddedImage (BinaryData::background_turbo_png, BinaryData::background_turbo_pngSize), 0, 0);
    else
        drawWholeImage (g, embeddedImage (BinaryData::background_png, BinaryData::background_pngSize), 0, 0);

    // The background's readout panel has % lit; this copy of it has dB lit instead.
    if (audioProcessor.isDecibel())
        drawWholeImage (g, embeddedImage (BinaryData::unit_db_png, BinaryData::unit_db_pngSize), 82, 13);

    drawReadout (g, displayValue);
}

void KelvraAudioProcessorEditor::drawReadout (juce::Graphics& g, double value)
{
    const auto slotWidth = embeddedImage (BinaryData::digits_png, BinaryData::digits_pngSize).getWidth();

    char text[readoutSlots + 1];
    const auto length = formatReadout (value, text);

    // Right-aligned on the point: up to three integer digits, the point, one tenth.
    auto x = readoutLeft + (readoutSlots - length) * slotWidth;

    for (int index = 0; index < length; ++index)
    {
        if (index > 0)
        {
            if (text[index - 1] == '.')
                x += embeddedImage (BinaryData::digit_point_png, BinaryData::digit_point_pngSize).getWidth() - pointOverlap;
            else
                x += slotWidth;
        }

        drawReadoutGlyph (g, x, text[index]);
    }
}

void KelvraAudioProcessorEditor::drawReadoutGlyph (juce::Graphics& g, int x, char c)
{
    if (c == '.')
    {
        drawWholeImage (g, embeddedImage (BinaryData::digit_point_png, BinaryData::digit_point_pngSize), x, readoutTop);
        return;
    }

    // The strip holds the digits 0 to 9 and then the minus sign; anything else shows as 0.
    const auto digits = embeddedImage (BinaryData::digits_png, BinaryData::digits_pngSize);
    const auto cellHeight = digits.getHeight() / digitCells;
    const auto cell = (c >= '0' && c <= '9') ? c - '0' : (c == '-' ? minusCell : 0);

    g.drawImage (digits, x, readoutTop, digits.getWidth(), cellHeight, 0, cell * cellHeight, digits.getWidth(), cellHeight, false);
}

//==============================================================================
juce::AudioParameterFloat* KelvraAudioProcessorEditor::getParameterForSlider (juce::Slider* slider) const
{
    for (auto* parameter : audioProcessor.getParameters())
        if (parameter->getName (100) == slider->getName())
            return dynamic_cast<juce::AudioParameterFloat*> (parameter);

    return nullptr;
}

juce::AudioParameterBool* KelvraAudioProcessorEditor::getParameterForButton (juce::Button* button) const
{
    for (auto* parameter : audioProcessor.getParameters())
        if (parameter->getName (100) == button->getName())
            return dynamic_cast<juce::AudioParameterBool*> (parameter);

    return nullptr;
}

void KelvraAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = getParameterForSlider (slider))
        parameter->beginChangeGesture();
}

void KelvraAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = getParameterForSlider (slider))
        parameter->endChangeGesture();
}

void KelvraAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* parameter = getParameterForSlider (slider);

    if (parameter == nullptr)
        return;

    // Only a real change reaches the host.
    const auto value = (float) slider->getValue();

    if (sameLevel (parameter->get(), value))
        return;

    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
}

void KelvraAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == &logoButton || button == &noticeButton)
    {
        showAboutWindow();
        return;
    }

    // The readout unit is a display preference of the processor, not a parameter: the
    // host hears nothing, and the next tick shows the number in the new unit.
    if (button == &unitButton)
    {
        audioProcessor.setDecibel (! audioProcessor.isDecibel());
        return;
    }

    // The switches: each finds its parameter by its name.
    auto* parameter = getParameterForButton (button);

    if (parameter == nullptr)
        return;

    // The gesture is sent even when the parameter already holds the new state; the value
    // only when it changes.
    const auto state = button->getToggleState();
    parameter->beginChangeGesture();
    *parameter = state;
    parameter->endChangeGesture();
}

void KelvraAudioProcessorEditor::timerCallback()
{
    // Polled through the processor's typed parameters without notification: nothing is
    // echoed to the host.
    const auto& parameters = audioProcessor.parameters();

    for (size_t index = 0; index < switches.size(); ++index)
        if (auto* button = switches[index].button.get())
            button->setToggleState ((parameters.*switchRows[index].parameter)->get(), juce::dontSendNotification);

    if (levelSlider != nullptr)
        levelSlider->setValue ((double) parameters.levelParam->get(), juce::dontSendNotification);

    displayValue = (double) parameters.levelParam->get() * (audioProcessor.isDecibel() ? 18.0 : 100.0);

    if (isShowing())
    {
        noticeButton.setVisible (audioProcessor.isUpdateAvailable());
        repaint();
    }
}
