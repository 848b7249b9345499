#pragma once

#include <juce_core/juce_core.h>

// The user's first preferred interface language as a tag such as "ja-JP" or "en-US"; "en"
// when none can be read. On Linux it is read from the environment the way gettext reads it
// (the first entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG) and the process's C locale
// is never touched, because inside a host that locale belongs to the host.
juce::String getPreferredDisplayLanguage();

// The default interface typeface for a display language: the Chinese and Japanese system
// UI fonts, or an empty string to keep the framework's default. Case-sensitive prefixes.
juce::String interfaceTypefaceFor (const juce::String& displayLanguage);

// The typeface to use among the installed ones. The framework's Linux back end draws nothing
// for a typeface that is not installed and has no per-glyph fallback, so there the named
// system font is kept only when installed, else the first installed free font that covers
// the language is taken, else the framework's default (which at least draws Latin text).
// Elsewhere the named system font is returned as it is: the system falls back by itself.
juce::String installedInterfaceTypefaceFor (const juce::String& displayLanguage, const juce::StringArray& installedTypefaces);
