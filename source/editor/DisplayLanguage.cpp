/*
 * Finds the user's interface language and a typeface for it. On Linux and BSD the language comes
 * from the first non-empty locale variable, turned into a tag; elsewhere it comes from the system.
 * interfaceTypefaceFor maps zh and ja tags to a system UI font. installedInterfaceTypefaceFor then
 * replaces that font, on Linux and BSD, with an installed one when it is missing.
 */
#include "DisplayLanguage.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cstdlib>
#endif

namespace
{
   #if JUCE_LINUX || JUCE_BSD
    juce::String environmentValue (const char* name)
    {
        // The pointer is copied into a String at once, before any later environment change can
        // affect it; an unset variable reads as empty.
        const auto* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    // A POSIX locale name, language[_territory][.codeset][@modifier], as a language tag.
    juce::String tagFromLocaleName (const juce::String& localeName)
    {
        const auto withoutModifier = localeName.upToFirstOccurrenceOf ("@", false, false);
        const auto withoutCodeset = withoutModifier.upToFirstOccurrenceOf (".", false, false);

        // For example "ja_JP.UTF-8@euro" becomes "ja_JP" and then "ja-JP"; an empty result, C and
        // POSIX all give "en".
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

            // A variable that is set but empty is passed over like an unset one.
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

juce::String installedInterfaceTypefaceFor (const juce::String& displayLanguage, const juce::StringArray& installedTypefaces)
{
    const auto named = interfaceTypefaceFor (displayLanguage);

   #if JUCE_LINUX || JUCE_BSD
    if (named.isEmpty() || installedTypefaces.contains (named))
        return named;

    // Fonts shipped as single .ttf files: the framework's font scan skips .ttc collections.
    const auto standIns = displayLanguage.startsWith ("ja") ? juce::StringArray { "IPAexGothic", "IPAGothic", "VL Gothic", "Droid Sans Fallback" }
                                                            : juce::StringArray { "Droid Sans Fallback" };

    for (const auto& standIn : standIns)
        if (installedTypefaces.contains (standIn))
            return standIn;

    return {};
   #else
    juce::ignoreUnused (installedTypefaces);
    return named;
   #endif
}
