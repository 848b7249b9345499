#include "KelvraAudioProcessorEditor.h"

#include "DisplayLanguage.h"

namespace
{
    juce::String utf8 (const char* text)
    {
        return juce::String (juce::CharPointer_UTF8 (text));
    }

    // The texts of one click, in the language chosen at that click.
    struct AboutTexts
    {
        juce::String aboutTitle;
        juce::String aboutBody;
        juce::String noticeTitle;
        juce::String noticeMessage;
        juce::String openButton;
        juce::String laterButton;
    };

    juce::String bodyFromLines (std::initializer_list<juce::String> lines)
    {
        juce::StringArray array;

        for (const auto& line : lines)
            array.add (line);

        return array.joinIntoString ("\n");
    }

    // The version line and the rights notice read the same in both languages.
    const char* const versionLine = "Version:" JucePlugin_VersionString;
    const char* const rightsLine = "\xc2\xa9 2026 BRENN-AUDIO. All rights reserved.";

    AboutTexts englishTexts()
    {
        return { juce::String ("About ") + JucePlugin_Name,
                 bodyFromLines ({ versionLine,
                                  {},
                                  "Sound design : Kenji Morioka",
                                  "UI Design : Lena Voss",
                                  "Development : BRENN-AUDIO",
                                  "Distribute : Tarnwick Corp.",
                                  {},
                                  utf8 (rightsLine) }),
                 juce::String ("New ") + JucePlugin_Name + " is released",
                 "Do you want to get the new version ? ",
                 "Yes, open the webpage",
                 "No, check later" };
    }

    AboutTexts japaneseTexts()
    {
        return { JucePlugin_Name + utf8 ("について"),
                 bodyFromLines ({ versionLine,
                                  {},
                                  utf8 ("サウンドデザイン : 森岡 健二"),
                                  utf8 ("UIデザイン : レナ・フォス"),
                                  utf8 ("開発 : BRENN-AUDIO（ブレンオーディオ）"),
                                  utf8 ("販売 : （株）ターンウィック"),
                                  {},
                                  utf8 (rightsLine) }),
                 utf8 ("新しいバージョンの") + JucePlugin_Name + utf8 ("がリリースされています"),
                 utf8 ("Webサイトから新しいバージョンを入手しますか？ "),
                 utf8 ("はい"),
                 utf8 ("いいえ") };
    }

    // Only Japanese has its own texts; Chinese and every other language read English.
    AboutTexts textsForCurrentLanguage()
    {
        return getPreferredDisplayLanguage().startsWith ("ja") ? japaneseTexts() : englishTexts();
    }

    const int openWebsiteResult = 1;
    const int checkLaterResult = 2;
}

void KelvraAudioProcessorEditor::showAboutWindow()
{
    const auto texts = textsForCurrentLanguage();

    if (! audioProcessor.isUpdateAvailable())
    {
        showAboutBox (texts.aboutTitle, texts.aboutBody);
        return;
    }

    updateNoticeWindow.reset (new juce::AlertWindow (texts.noticeTitle, texts.noticeMessage, juce::MessageBoxIconType::WarningIcon, nullptr));
    updateNoticeWindow->addButton (texts.openButton, openWebsiteResult);
    updateNoticeWindow->addButton (texts.laterButton, checkLaterResult);

    // The modal manager may call back after this editor is gone (the host closed it while
    // the box was open), so the callback holds a pointer that the editor's deletion clears.
    // The about texts travel with it: the about box that may follow keeps this click's language.
    juce::Component::SafePointer<KelvraAudioProcessorEditor> editor (this);
    const auto onClosed = [editor, aboutTitle = texts.aboutTitle, aboutBody = texts.aboutBody] (int result)
    {
        if (editor != nullptr)
            editor->updateNoticeClosed (result, aboutTitle, aboutBody);
    };

    updateNoticeWindow->enterModalState (true, juce::ModalCallbackFunction::create (onClosed), false);
}

void KelvraAudioProcessorEditor::showAboutBox (const juce::String& title, const juce::String& body)
{
    aboutWindow.reset (new juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon, nullptr));
    aboutWindow->addButton ("  OK  ", 1);
    aboutWindow->setMessage (body);

    juce::Component::SafePointer<KelvraAudioProcessorEditor> editor (this);
    const auto onClosed = [editor] (int result)
    {
        if (editor != nullptr)
            editor->aboutWindowClosed (result);
    };

    aboutWindow->enterModalState (true, juce::ModalCallbackFunction::create (onClosed), false);
}

void KelvraAudioProcessorEditor::updateNoticeClosed (int result, const juce::String& aboutTitle, const juce::String& aboutBody)
{
    // Closing hides the box; it is deleted when replaced or with the editor.
    updateNoticeWindow->exitModalState (result);
    updateNoticeWindow->setVisible (false);

    // A launch that fails is not reported, and no about box follows the web site either way.
    if (result == openWebsiteResult)
    {
        juce::URL (JucePlugin_ManufacturerWebsite).launchInDefaultBrowser();
        return;
    }

    showAboutBox (aboutTitle, aboutBody);
}

void KelvraAudioProcessorEditor::aboutWindowClosed (int result)
{
    aboutWindow->exitModalState (result);
    aboutWindow->setVisible (false);
}
