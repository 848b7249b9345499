/*
 * Implements the editor test harness and its helpers. EditorHarness builds a processor and its
 * editor, optionally adding one extra parameter to the processor before the editor exists.
 * HostRecorder listens to every parameter from construction to destruction and turns gesture and
 * value callbacks into strings like "begin dbMain" and "dbMain=0.020". The remaining helpers load
 * embedded images by resource name, list the modal alert windows that are open, and dismiss and
 * delete them.
 */
#include "EditorHarness.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

namespace juce
{
    // The platform's message dispatch, so that asynchronous deletions can be run here.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

EditorHarness::EditorHarness()
    : editor (std::make_unique<KelvraAudioProcessorEditor> (processor))
{
}

// The editor is created in the body, not the initializer list, so that the parameter is already
// registered when the editor's constructor reads the processor's parameters.
EditorHarness::EditorHarness (juce::AudioProcessorParameter* extraParameter)
{
    processor.addParameter (extraParameter);
    editor = std::make_unique<KelvraAudioProcessorEditor> (processor);
}

//==============================================================================
HostRecorder::HostRecorder (juce::AudioProcessor& processorToWatch)
    : processor (processorToWatch)
{
    // Registers on the parameters that exist now; a parameter added later is not heard.
    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);
}

HostRecorder::~HostRecorder()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
}

void HostRecorder::parameterValueChanged (int parameterIndex, float newValue)
{
    // Three decimals, e.g. a value of 0.02 on dbMain records "dbMain=0.020".
    events.push_back (idOf (parameterIndex) + "=" + juce::String (newValue, 3).toStdString());
}

void HostRecorder::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    events.push_back ((gestureIsStarting ? "begin " : "end ") + idOf (parameterIndex));
}

std::string HostRecorder::idOf (int parameterIndex) const
{
    auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[parameterIndex]);
    // Parameters without an ID type are logged as "?".
    return parameter != nullptr ? parameter->paramID.toStdString() : "?";
}

//==============================================================================
juce::Image embedded (const char* name)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (name, size);
    EXPECT_NE (data, nullptr) << name;
    // A missing resource records a non-fatal failure and returns an empty Image, so composing an
    // image still continues.
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

std::vector<juce::AlertWindow*> openAlertWindows()
{
    std::vector<juce::AlertWindow*> windows;
    auto& modalManager = *juce::ModalComponentManager::getInstance();

    for (int index = 0; index < modalManager.getNumModalComponents(); ++index)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (modalManager.getModalComponent (index)))
            windows.push_back (window);

    return windows;
}

void closeAlertWindows()
{
    // The boxes delete themselves once dismissed, on the next message dispatch.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    // Stops when no message is pending, or after 100 messages so the loop cannot run forever.
    for (int message = 0; message < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++message)
    {
    }
}
