#include "KelvraAudioProcessor.h"

#include <algorithm>
#include <string_view>

namespace
{
    // Saved projects hold these names: they are frozen, whatever they look like.
    const juce::Identifier settingsTag { "MYPLUGINSETTINGS" };
    const juce::Identifier enableAttribute { "dbEnable" };
    const juce::Identifier levelAttribute { "dbMain" };
    const juce::Identifier turboAttribute { "dbTurbo" };
    const juce::Identifier safeAttribute { "dbSafe" };
    const juce::Identifier monitorAttribute { "dbMonitor" };
    const juce::Identifier decibelAttribute { "isDecibel" };

    // The framework's XML reader is not hardened against hostile text: it recurses once per
    // nesting level (a deep document overflows the stack), rebuilds an attribute string for
    // every entity reference (quadratic time), expands entities declared in a DOCTYPE without
    // a bound, loops forever on a processing instruction followed by text inside an element,
    // and reads past the end of its text after invalid UTF-8 or an unfinished character
    // reference. Our own text is about 135 bytes of ASCII with two tags and the declaration
    // at its start, so a chunk outside these bounds cannot be ours and is refused before it
    // is parsed.
    constexpr int maxTextBytes = 64 * 1024;
    constexpr int maxTags = 64;

    // Predefined entities and numeric character references are expanded in place; any other
    // reference would reach the reader's DOCTYPE entity expansion.
    bool startsWithSafeReference (std::string_view afterAmpersand)
    {
        for (const std::string_view name : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (afterAmpersand.substr (0, name.size()) == name)
                return true;

        if (afterAmpersand.empty() || afterAmpersand.front() != '#')
            return false;

        auto digits = afterAmpersand.substr (1);
        const auto isHex = ! digits.empty() && (digits.front() == 'x' || digits.front() == 'X');

        if (isHex)
            digits.remove_prefix (1);

        const auto end = digits.find_first_not_of (isHex ? "0123456789abcdefABCDEF" : "0123456789");
        return end != 0 && end != std::string_view::npos && digits[end] == ';';
    }

    bool hasOnlySafeReferences (std::string_view text)
    {
        for (auto ampersand = text.find ('&'); ampersand != std::string_view::npos; ampersand = text.find ('&', ampersand + 1))
            if (! startsWithSafeReference (text.substr (ampersand + 1)))
                return false;

        return true;
    }

    // Looks at the text exactly as getXmlFromBinary frames it (after the 8-byte header, cut at
    // the length field or the end of the data); the reader stops at the first NUL. Where the
    // framework would find no text at all, there is nothing to parse either.
    bool canParseSafely (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return false;

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return false;

        const auto framedBytes = std::min (sizeInBytes - 8, length);

        if (framedBytes > maxTextBytes)
            return false;

        const auto* start = static_cast<const char*> (data) + 8;
        const std::string_view text (start, (size_t) (std::find (start, start + framedBytes, '\0') - start));

        return juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size())
            && std::count (text.begin(), text.end(), '<') <= maxTags
            && text.find ("<?", 1) == std::string_view::npos
            && hasOnlySafeReferences (text);
    }

    float currentValue (const juce::AudioParameterBool& parameter) { return parameter.get() ? 1.0f : 0.0f; }
    float currentValue (const juce::AudioParameterFloat& parameter) { return parameter.get(); }

    // The number reader sums an exponent's digits in an int without a bound; from ten
    // significant digits on it overflows. No value of ours has an exponent that long.
    bool exponentFitsTheReader (const juce::String& text)
    {
        const std::string_view chars (text.toRawUTF8(), text.getNumBytesAsUTF8());

        for (auto e = chars.find_first_of ("eE"); e != std::string_view::npos; e = chars.find_first_of ("eE", e + 1))
        {
            auto exponent = chars.substr (e + 1);

            if (! exponent.empty() && (exponent.front() == '+' || exponent.front() == '-'))
                exponent.remove_prefix (1);

            exponent.remove_prefix (std::min (exponent.find_first_not_of ('0'), exponent.size()));

            if (std::min (exponent.find_first_not_of ("0123456789"), exponent.size()) >= 10)
                return false;
        }

        return true;
    }

    // A missing attribute sets the parameter again to its current value. The number reader
    // accepts nan and inf, and a huge number narrows to an infinite float: such a value, like
    // one whose exponent the reader cannot hold, is treated as missing, so that no parameter
    // stores it or passes it to the host.
    template <typename Parameter>
    void restore (Parameter& parameter, const juce::XmlElement& element, const juce::Identifier& attribute)
    {
        const auto fallback = currentValue (parameter);
        const auto value = exponentFitsTheReader (element.getStringAttribute (attribute))
                               ? (float) element.getDoubleAttribute (attribute, (double) fallback)
                               : fallback;

        parameter.setValueNotifyingHost (std::isfinite (value) ? value : fallback);
    }
}

void KelvraAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement element (settingsTag);
    element.setAttribute (enableAttribute, params.enableParam->get() ? 1 : 0);
    element.setAttribute (levelAttribute, (double) params.levelParam->get());
    element.setAttribute (turboAttribute, params.turboParam->get() ? 1 : 0);
    element.setAttribute (safeAttribute, params.safeParam->get() ? 1 : 0);
    element.setAttribute (monitorAttribute, params.monitorParam->get() ? 1 : 0);
    element.setAttribute (decibelAttribute, decibelReadout ? 1 : 0);

    copyXmlToBinary (element, destData);
}

void KelvraAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! canParseSafely (data, sizeInBytes))
        return;

    const auto element = getXmlFromBinary (data, sizeInBytes);

    if (element == nullptr || ! element->hasTagName (settingsTag))
        return;

    restore (*params.enableParam, *element, enableAttribute);
    restore (*params.levelParam, *element, levelAttribute);
    restore (*params.turboParam, *element, turboAttribute);
    restore (*params.safeParam, *element, safeAttribute);
    restore (*params.monitorParam, *element, monitorAttribute);
    decibelReadout = element->getBoolAttribute (decibelAttribute);
}
