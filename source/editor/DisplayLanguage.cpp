#include "DisplayLanguage.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cstdlib>
#endif

namespace
{
   #if JUCE_LINUX || JUCE_BSD
    juce::String environmentValue (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    // A POSIX locale name, language[_territory][.codeset][@modifier], as a language tag.
    juce::String tagFromLocaleName (const juce::String& localeName)
    {
        const auto withoutModifier = localeName.upToFirstOccurrenceOf ("@", false, false);
        const auto withoutCodeset = withoutModifier.upToFirstOccurrenceOf (".", false, false);

        if (withoutCodeset.isEmpty() || withoutCodeset == "C" || withoutCodeset == "POSIX")
            return "en";

        return withoutCodeset.replaceCharacter ('_', '-');
    }

    juce::String firstPreferredLocaleName()
    {
        // LANGUAGE is a colon-separated priority list; empty entries are skipped.
        for (const auto& entry : juce::StringArray::fromTokens (environmentValue ("LANGUAGE"), ":", ""))
            if (entry.isNotEmpty())
                return entry;

        for (const auto* name : { "LC_ALL", "LC_MESSAGES", "LANG" })
        {
            const auto value = environmentValue (name);

            if (value.isNotEmpty())
                return value;
        }

        return {};
    }
   #endif
}

juce::String getPreferredDisplayLanguage()
{
   #if JUCE_LINUX || JUCE_BSD
    return tagFromLocaleName (firstPreferredLocaleName());
   #else
    return juce::SystemStats::getDisplayLanguage();
   #endif
}

juce::String interfaceTypefaceFor (const juce::String& displayLanguage)
{
    if (displayLanguage.startsWith ("zh"))
        return "Microsoft YaHei UI";

    if (displayLanguage.startsWith ("ja"))
        return "Meiryo UI";

    return {};
}
