/*
 * Tests how the editor picks its display language and interface typeface from the environment. The
 * LanguageEnvironment fixture saves LANGUAGE, LC_ALL, LC_MESSAGES and LANG in SetUp and restores
 * them in TearDown, so each test can overwrite them freely with setAll.
 * getPreferredDisplayLanguage turns the first usable entry into a hyphenated tag.
 * interfaceTypefaceFor and installedInterfaceTypefaceFor map that tag to a typeface name, with an
 * empty name meaning the framework default. The last test builds a whole editor after setting the
 * environment and checks that text really renders in the typeface it picked.
 */
#include "EditorHarness.h"

#include <editor/DisplayLanguage.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>

namespace
{
    // The order here must match setAll's parameters, because SetUp, TearDown and setAll pair each
    // variable with its value by position alone.
    const char* const languageVariables[] = { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" };

    // Sets the four variables for one test and puts the previous values back afterwards.
    class LanguageEnvironment : public testing::Test
    {
    protected:
        void SetUp() override
        {
            for (const auto* name : languageVariables)
            {
                const auto* value = std::getenv (name);
                // The value is copied into a std::string because a later setenv may overwrite the
                // buffer getenv returned. An absent variable is saved as nullopt so that TearDown
                // unsets it again instead of setting it to an empty string.
                saved.push_back (value != nullptr ? std::optional<std::string> (value) : std::nullopt);
            }
        }

        void TearDown() override
        {
            // saved holds four entries after SetUp, so each index pairs an entry with the variable
            // at the same position.
            for (size_t index = 0; index < saved.size(); ++index)
                set (languageVariables[index], saved[index]);
        }

        // Empty strings leave a variable unset.
        static void setAll (const char* language, const char* lcAll, const char* lcMessages, const char* lang)
        {
            const char* values[] = { language, lcAll, lcMessages, lang };

            for (size_t index = 0; index < std::size (values); ++index)
                set (languageVariables[index], *values[index] != 0 ? std::optional<std::string> (values[index]) : std::nullopt);
        }

        static void set (const char* name, const std::optional<std::string>& value)
        {
            // The overwrite flag 1 replaces any value already present.
            if (value.has_value())
                setenv (name, value->c_str(), 1);
            else
                unsetenv (name);
        }

    private:
        // One entry per variable, filled in SetUp in the order of languageVariables.
        std::vector<std::optional<std::string>> saved;
    };

    struct EnvironmentCase
    {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        // Hyphenated, e.g. "ja-JP" for the input "ja_JP.UTF-8".
        const char* expectedTag;
        // An empty string means the framework's default typeface.
        const char* expectedTypeface;
    };

    // Lets gtest name a failing row by its four inputs; the expected values appear in the
    // assertion message anyway.
    void PrintTo (const EnvironmentCase& row, std::ostream* os)
    {
        *os << "LANGUAGE=" << row.language << " LC_ALL=" << row.lcAll << " LC_MESSAGES=" << row.lcMessages << " LANG=" << row.lang;
    }

    // Combines the fixture's save and restore with a parameter, so every table row runs against a
    // freshly set environment.
    class DisplayLanguage : public LanguageEnvironment,
                            public testing::WithParamInterface<EnvironmentCase>
    {
    };
}

TEST_P (DisplayLanguage, ReadsTheEnvironmentLikeGettext)
{
    const auto& row = GetParam();
    setAll (row.language, row.lcAll, row.lcMessages, row.lang);

    // Worked cases from the table: "sr_RS.UTF-8@latin" gives "sr-RS", with the underscore turned
    // into a hyphen and the codeset and modifier dropped. ":zh_CN:en" skips the empty first entry.
    // "ZH_CN" keeps its case.
    const auto tag = getPreferredDisplayLanguage();
    EXPECT_EQ (tag, row.expectedTag);
    // The typeface is derived from the tag alone, so this checks that the tag and the typeface
    // agree.
    EXPECT_EQ (interfaceTypefaceFor (tag), row.expectedTypeface);
}

// In the LC_ALL row, LC_MESSAGES and LANG both say ja_JP, yet LC_ALL's de_DE still decides. In the
// POSIX row, LC_ALL set to POSIX gives "en" even though LANG names Japanese.
INSTANTIATE_TEST_SUITE_P (Environments, DisplayLanguage,
                          testing::Values (
                              // LANGUAGE is a priority list: its first entry wins over the locale variables.
                              EnvironmentCase { "ja_JP:en_US", "", "", "en_US.UTF-8", "ja-JP", "Meiryo UI" },
                              EnvironmentCase { "en_US:ja_JP", "", "", "ja_JP.UTF-8", "en-US", "" },
                              EnvironmentCase { ":zh_CN:en", "", "", "", "zh-CN", "Microsoft YaHei UI" },
                              EnvironmentCase { "ja", "", "", "", "ja", "Meiryo UI" },
                              // Then LC_ALL, LC_MESSAGES and LANG, in that order.
                              EnvironmentCase { "", "de_DE.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", "de-DE", "" },
                              EnvironmentCase { "", "", "zh_TW.UTF-8", "en_US.UTF-8", "zh-TW", "Microsoft YaHei UI" },
                              EnvironmentCase { "", "", "", "ja_JP.UTF-8", "ja-JP", "Meiryo UI" },
                              EnvironmentCase { "", "", "", "zh_TW", "zh-TW", "Microsoft YaHei UI" },
                              EnvironmentCase { "", "", "", "sr_RS.UTF-8@latin", "sr-RS", "" },
                              // The font choice is case-sensitive: upper-case ZH is not Chinese.
                              EnvironmentCase { "", "", "", "ZH_CN.UTF-8", "ZH-CN", "" },
                              // No language of its own: English.
                              EnvironmentCase { "", "", "", "C", "en", "" },
                              EnvironmentCase { "", "", "", "C.UTF-8", "en", "" },
                              EnvironmentCase { "", "POSIX", "", "ja_JP.UTF-8", "en", "" },
                              EnvironmentCase { "", "", "", "", "en", "" }));

// Any tag starting with lower-case "zh-" gets the Chinese typeface, including a script subtag as
// in "zh-Hans-CN".
TEST (InterfaceTypeface, FollowsTheExactLanguagePrefix)
{
    for (const auto* tag : { "zh-CN", "zh-TW", "zh-Hans-CN" })
        EXPECT_EQ (interfaceTypefaceFor (tag), "Microsoft YaHei UI") << tag;

    EXPECT_EQ (interfaceTypefaceFor ("ja-JP"), "Meiryo UI");

    // Upper-case prefixes, other languages and the empty tag all give the empty name, which means
    // the default.
    for (const auto* tag : { "en-US", "ko-KR", "en", "ZH-CN", "JA-JP", "" })
        EXPECT_EQ (interfaceTypefaceFor (tag), "") << tag;
}

TEST_F (LanguageEnvironment, ReadingTheLanguageLeavesTheProcessLocaleAlone)
{
    setAll ("", "", "", "ja_JP.UTF-8");
    // Copied into a std::string because a later setlocale call may overwrite the buffer it
    // returns.
    const std::string before = std::setlocale (LC_ALL, nullptr);

    EXPECT_EQ (getPreferredDisplayLanguage(), "ja-JP");
    // If reading the language had called setlocale, the process-wide LC_ALL string would differ
    // from the copy taken before.
    EXPECT_EQ (std::setlocale (LC_ALL, nullptr), before);
}

//==============================================================================
namespace
{
    struct InstalledCase
    {
        const char* tag;
        std::vector<const char*> installed;
        const char* expectedTypeface;
    };

    void PrintTo (const InstalledCase& row, std::ostream* os) { *os << row.tag << " with " << row.installed.size() << " fonts"; }

    class InstalledTypeface : public testing::TestWithParam<InstalledCase>
    {
    };
}

// On Linux a typeface that is not installed draws no text at all.
TEST_P (InstalledTypeface, IsOneThatCanDrawTheLanguage)
{
    // Each row lists the typeface names reported as installed, converted into the StringArray the
    // function takes.
    const auto& row = GetParam();
    juce::StringArray installed;

    for (const auto* name : row.installed)
        installed.add (name);

    EXPECT_EQ (installedInterfaceTypefaceFor (row.tag, installed), row.expectedTypeface);
}

// The order of the installed list does not decide the result. In the third row, the fallback
// listed before the other free font still loses to it, so the function's own preference order
// wins.
INSTANTIATE_TEST_SUITE_P (Fonts, InstalledTypeface,
                          testing::Values (
                              // The system font wins wherever it is installed.
                              InstalledCase { "ja-JP", { "DejaVu Sans", "IPAexGothic", "Meiryo UI" }, "Meiryo UI" },
                              InstalledCase { "zh-CN", { "Droid Sans Fallback", "Microsoft YaHei UI" }, "Microsoft YaHei UI" },
                              // Else the first installed free font of the language, in order of preference.
                              InstalledCase { "ja-JP", { "DejaVu Sans", "Droid Sans Fallback", "IPAexGothic" }, "IPAexGothic" },
                              InstalledCase { "ja", { "VL Gothic", "Droid Sans Fallback" }, "VL Gothic" },
                              InstalledCase { "zh-TW", { "DejaVu Sans", "Droid Sans Fallback" }, "Droid Sans Fallback" },
                              // A Japanese font is not taken for Chinese.
                              InstalledCase { "zh-CN", { "DejaVu Sans", "IPAexGothic" }, "" },
                              // Nothing that can draw it: the framework's default, which draws Latin text.
                              InstalledCase { "ja-JP", { "DejaVu Sans" }, "" },
                              InstalledCase { "ja-JP", {}, "" },
                              // Other languages keep the default whatever is installed.
                              InstalledCase { "en-US", { "IPAexGothic", "Meiryo UI" }, "" },
                              InstalledCase { "JA-JP", { "IPAexGothic" }, "" }));

TEST_F (LanguageEnvironment, AJapaneseEditorDrawsWithAnInstalledJapaneseFont)
{
    // ASSERT ends the test here if the font is missing, and TearDown still restores the
    // environment.
    ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains ("IPAexGothic")) << "scripts/install-deps installs it";
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    // Clears any default sans-serif name an earlier test left behind, so only the editor's own
    // choice is measured.
    defaultLookAndFeel.setDefaultSansSerifTypefaceName ({});

    // The environment is set before the harness is built, because the test expects the editor to
    // have chosen its typeface by the time its constructor returns.
    setAll ("", "", "", "ja_JP.UTF-8");
    EditorHarness harness;

    // A plain font with no name set resolves through the default sans-serif typeface name.
    const auto typeface = defaultLookAndFeel.getTypefaceForFont (juce::Font (12.0f));
    EXPECT_EQ (typeface->getName(), "IPAexGothic");
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (typeface).withHeight (12.0f), juce::String::fromUTF8 ("\xe3\x81\xaf\xe3\x81\x84"), 0.0f, 0.0f);
    // A bounding box of zero size would mean the typeface produced no outline for any of the UTF-8
    // characters passed above.
    EXPECT_FALSE (glyphs.getBoundingBox (0, -1, true).isEmpty()) << "the Japanese text is drawn";

    // Resets the shared default look-and-feel so later tests in the same process start from no
    // name.
    defaultLookAndFeel.setDefaultSansSerifTypefaceName ({});
}
