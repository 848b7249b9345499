#include <EditorControls.h>
#include <LoopbackHttpServer.h>
#include <TestUpdateEndpoint.h>

#include <editor/DisplayLanguage.h>
#include <editor/KelvraAudioProcessorEditor.h>

#include <gtest/gtest.h>

// The display language as the framework reads it on Windows (the user's first preferred
// interface language), and what the editor makes of it: the interface typeface and the texts
// of the about box and the update notice. Each row runs in a process of its own, in the user
// language the row names (wine takes it from LANG; see CMakeLists.txt).
namespace
{
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    struct LanguageCase
    {
        const char* name;
        const char* displayLanguage;
        const char* typeface; // empty: the framework's default stays
        juce::String aboutTitle, noticeTitle, openButton, laterButton;
    };

    const LanguageCase languageCases[] = {
        { "Japanese", "ja-JP", "Meiryo UI",
          utf8 ("Kelvraについて"), utf8 ("新しいバージョンのKelvraがリリースされています"), utf8 ("はい"), utf8 ("いいえ") },
        { "English", "en-US", "",
          "About Kelvra", "New Kelvra is released", "Yes, open the webpage", "No, check later" },
    };

    void PrintTo (const LanguageCase& row, std::ostream* stream) { *stream << row.name; }

    juce::StringArray buttonTexts (const juce::AlertWindow& window)
    {
        juce::StringArray texts;

        for (auto* child : window.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                texts.add (button->getButtonText());

        return texts;
    }

    juce::String defaultTypefaceName()
    {
        return juce::LookAndFeel::getDefaultLookAndFeel().getTypefaceForFont (juce::Font (12.0f))->getName();
    }

    class UserLanguage : public testing::TestWithParam<LanguageCase>
    {
    };
}

TEST_P (UserLanguage, ChoosesTheTypefaceAndTheTexts)
{
    const auto& row = GetParam();
    ASSERT_EQ (juce::SystemStats::getDisplayLanguage(), row.displayLanguage) << "the test runs in the row's user language";
    EXPECT_EQ (getPreferredDisplayLanguage(), row.displayLanguage);

    // The update server holds its answer, 202, until the about box has been seen.
    LoopbackHttpServer updateServer ([] (int) { return std::optional<LoopbackHttpServer::Reply> ({ 202, {}, {} }); }, std::chrono::minutes (1));
    aimUpdateCheckAt (updateServer.updateAddress());

    const auto typefaceBefore = defaultTypefaceName();
    KelvraAudioProcessor processor;
    KelvraAudioProcessorEditor editor (processor);

    EXPECT_EQ (defaultTypefaceName(), juce::String (row.typeface).isEmpty() ? typefaceBefore : juce::String (row.typeface));

    // The about box has one button, the update notice two.
    const auto windowWithButtons = [] (int count) -> juce::AlertWindow*
    {
        for (auto* window : existingAlertWindows())
            if (window->getNumButtons() == count)
                return window;

        return nullptr;
    };

    mouse::click (controlsOf (editor).logo);
    ASSERT_NE (windowWithButtons (1), nullptr);
    EXPECT_EQ (windowWithButtons (1)->getName(), row.aboutTitle);
    // Closed as its button would close it: while the box is modal the editor takes no clicks.
    windowWithButtons (1)->exitModalState (1);

    updateServer.release();
    processor.waitForUpdateCheck();
    ASSERT_TRUE (processor.isUpdateAvailable());
    mouse::click (controlsOf (editor).logo);
    ASSERT_NE (windowWithButtons (2), nullptr);
    EXPECT_EQ (windowWithButtons (2)->getName(), row.noticeTitle);
    EXPECT_EQ (buttonTexts (*windowWithButtons (2)), juce::StringArray (row.openButton, row.laterButton));
}

INSTANTIATE_TEST_SUITE_P (Windows, UserLanguage, testing::ValuesIn (languageCases),
                          [] (const testing::TestParamInfo<LanguageCase>& row) { return std::string (row.param.name); });
