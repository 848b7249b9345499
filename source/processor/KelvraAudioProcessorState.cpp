#include "KelvraAudioProcessor.h"

namespace
{
    const juce::Identifier settingsTag { "MYPLUGINSETTINGS" };
    const juce::Identifier enableAttribute { "dbEnable" };
    const juce::Identifier levelAttribute { "dbMain" };
    const juce::Identifier turboAttribute { "dbTurbo" };
    const juce::Identifier safeAttribute { "dbSafe" };
    const juce::Identifier monitorAttribute { "dbMonitor" };
    const juce::Identifier decibelAttribute { "isDecibel" };

    double currentValue (const juce::AudioParameterBool& parameter) { return parameter.get() ? 1.0 : 0.0; }
    double currentValue (const juce::AudioParameterFloat& parameter) { return (double) parameter.get(); }

    // A missing attribute sets the parameter again to its current value; a level that is
    // not finite (the number reader accepts nan and inf) is treated as missing.
    template <typename Parameter>
    void restore (Parameter& parameter, const juce::XmlElement& element, const juce::Identifier& attribute)
    {
        const auto fallback = currentValue (parameter);
        auto value = element.getDoubleAttribute (attribute, fallback);

        if (! std::isfinite (value))
            value = fallback;

        parameter.setValueNotifyingHost ((float) value);
    }
}

void KelvraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement element (settingsTag);
    element.setAttribute (enableAttribute, enableParam->get() ? 1 : 0);
    element.setAttribute (levelAttribute, (double) levelParam->get());
    element.setAttribute (turboAttribute, turboParam->get() ? 1 : 0);
    element.setAttribute (safeAttribute, safeParam->get() ? 1 : 0);
    element.setAttribute (monitorAttribute, monitorParam->get() ? 1 : 0);
    element.setAttribute (decibelAttribute, isDecibel ? 1 : 0);

    copyXmlToBinary (element, destData);
}

void KelvraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto element = getXmlFromBinary (data, sizeInBytes);

    if (element == nullptr || ! element->hasTagName (settingsTag))
        return;

    restore (*enableParam, *element, enableAttribute);
    restore (*levelParam, *element, levelAttribute);
    restore (*turboParam, *element, turboAttribute);
    restore (*safeParam, *element, safeAttribute);
    restore (*monitorParam, *element, monitorAttribute);
    isDecibel = element->getBoolAttribute (decibelAttribute);
}
