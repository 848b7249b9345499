/*
 * Clicks the editor's logo and badge and checks which alert window opens, with which texts, icon
 * and buttons, in which display language, and how it closes. The fixture makes the processor and
 * the editor with the update check aimed at a local server whose answer is held until
 * announceUpdate releases it, so each test decides whether an update is known. Windows are told
 * apart by their number of buttons and read into a Box snapshot on the message thread. The suites
 * cover declining the notice, opening the web site, reusing windows over many showings, deleting
 * the editor while a box is open, and comparing the screen with the drawn box.
 */
#include "MessageThread.h"
#include <ScreenCapture.h>

#include <EditorControls.h>

#include <LoopbackHttpServer.h>
#include <TestUpdateEndpoint.h>

#include <editor/KelvraAudioProcessorEditor.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

// The about box and the update notice, clicked in an editor on an Xvfb screen while the
// framework's message loop runs. Everything that touches the framework goes through
// onMessageThread; the test thread only waits and checks.
namespace
{
    // Reads a literal's bytes as UTF-8, which the non-ASCII texts below need to compare equal to
    // what the editor shows.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    const juce::String englishAboutTitle = "About Kelvra";
    // The bodies are compared whole with what read() extracts, so any change of spacing, blank
    // lines or line order fails the language tests.
    const juce::String englishAboutBody = utf8 ("Version:2.6.6\n"
                                                "\n"
                                                "Sound design : Kenji Morioka\n"
                                                "UI Design : Lena Voss\n"
                                                "Development : BRENN-AUDIO\n"
                                                "Distribute : Tarnwick Corp.\n"
                                                "\n"
                                                "\xc2\xa9 2026 BRENN-AUDIO. All rights reserved.");
    const juce::String japaneseAboutTitle = utf8 ("Kelvraについて");
    const juce::String japaneseAboutBody = utf8 ("Version:2.6.6\n"
                                                 "\n"
                                                 "サウンドデザイン : 森岡 健二\n"
                                                 "UIデザイン : レナ・フォス\n"
                                                 "開発 : BRENN-AUDIO（ブレンオーディオ）\n"
                                                 "販売 : （株）ターンウィック\n"
                                                 "\n"
                                                 "\xc2\xa9 2026 BRENN-AUDIO. All rights reserved.");

    // The buttons are expected in this order, the open button with command ID 1 and the later
    // button with 2.
    struct NoticeTexts
    {
        juce::String title, message, openButton, laterButton;
    };

    // The match is exact: both messages end with a space.
    const NoticeTexts englishNotice { "New Kelvra is released", "Do you want to get the new version ? ", "Yes, open the webpage", "No, check later" };
    const NoticeTexts japaneseNotice { utf8 ("新しいバージョンのKelvraがリリースされています"), utf8 ("Webサイトから新しいバージョンを入手しますか？ "), utf8 ("はい"), utf8 ("いいえ") };

    // What a box shows, read on the message thread.
    struct Box
    {
        bool visible = false;
        bool modal = false;
        juce::String title;
        juce::String message;
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        // Text and command ID of each text button, in the order of the window's children.
        std::vector<std::pair<juce::String, int>> buttons;
    };

    // A null window gives no Box, which lets a test check that a kind of box does not exist;
    // otherwise the copy lets the test thread check values without touching the window.
    std::optional<Box> read (const juce::AlertWindow* window)
    {
        if (window == nullptr)
            return std::nullopt;

        Box box;
        box.visible = window->isVisible();
        box.modal = window->isCurrentlyModal();
        box.title = window->getName();
        // The framework describes a box as its title, ". " and its message.
        box.message = window->getDescription().fromFirstOccurrenceOf (box.title + ". ", false, false);
        box.icon = window->getAlertType();

        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                box.buttons.emplace_back (button->getButtonText(), button->getCommandID());

        return box;
    }

    using Buttons = std::vector<std::pair<juce::String, int>>;

    // Every alert window that exists, shown or hidden: each stays on the desktop until deleted.
    int alertWindowsOnDesktop()
    {
        int count = 0;
        auto& desktop = juce::Desktop::getInstance();

        // Tests expect 1 or 2 here; a larger count means a box was made anew instead of reused.
        for (int index = 0; index < desktop.getNumComponents(); ++index)
            if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (index)) != nullptr)
                ++count;

        return count;
    }

    // Tests set this after SetUp and the boxes still follow it, so the editor reads the language
    // when a box opens, not when it is built.
    void setDisplayLanguage (const char* localeName)
    {
        // The first entry of LANGUAGE is the display language the editor reads.
        setenv ("LANGUAGE", localeName, 1);
    }

    // Plain functions rather than members, so that a control can be chosen through a function
    // pointer in click() and in test parameters.
    juce::ImageButton& logo (const EditorControls& controls) { return controls.logo; }
    juce::ImageButton& badge (const EditorControls& controls) { return controls.notice; }

    // Called only after the box shows, when its window has a peer to receive the key.
    void pressKey (juce::AlertWindow& window, int keyCode)
    {
        // The way the X server's key events reach the box: through its window's peer.
        window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
    }
}

//==============================================================================
class AboutBoxTest : public testing::Test
{
protected:
    // The update check is pointed at the local server before any processor exists; the editor is
    // put on the desktop and shown, since the badge and the boxes are checked on screen.
    void SetUp() override
    {
        setDisplayLanguage ("en_US");
        aimUpdateCheckAt (updateServer.updateAddress());
        onMessageThread ([this] { processor = std::make_unique<KelvraAudioProcessor>(); });

        onMessageThread ([this]
        {
            editor = std::make_unique<KelvraAudioProcessorEditor> (*processor);
            editor->addToDesktop (0);
            editor->setVisible (true);
        });
    }

    // The editor goes before the processor it was built on; flushing lets closing calls still
    // queued run before the next test, and the language is reset since tests change it.
    void TearDown() override
    {
        onMessageThread ([this]
        {
            editor.reset();
            processor.reset();
        });
        flushMessages();
        setDisplayLanguage ("en_US");
    }

    // The update server holds its answer, 202, until a test announces the update.
    void announceUpdate()
    {
        updateServer.release();
        ASSERT_TRUE (eventually ([this] { return processor->isUpdateAvailable(); }));
        // The editor's timer shows the badge while the editor is on screen.
        ASSERT_TRUE (eventually ([this] { return controlsOf (*editor).notice.isVisible(); }));
    }

    // The control is looked up on the message thread from the live editor at the moment of the
    // click.
    void click (juce::ImageButton& (*button) (const EditorControls&))
    {
        onMessageThread ([this, button] { button (controlsOf (*editor)).triggerClick(); });
    }

    // The editor's two boxes among the alert windows that exist: the about box has one
    // button, the update notice two.
    static juce::AlertWindow* windowWithButtons (int count)
    {
        // Null when no window has that many buttons, which aboutBox() and notice() turn into no
        // Box.
        for (auto* window : existingAlertWindows())
            if (window->getNumButtons() == count)
                return window;

        return nullptr;
    }

    static juce::AlertWindow* aboutWindow() { return windowWithButtons (1); }
    static juce::AlertWindow* noticeWindow() { return windowWithButtons (2); }

    std::optional<Box> aboutBox() { return onMessageThread ([this] { return read (aboutWindow()); }); }
    std::optional<Box> notice() { return onMessageThread ([this] { return read (noticeWindow()); }); }

    // Existence alone is not enough: a dismissed box stays on the desktop hidden, so visibility is
    // polled until it holds or eventually gives up.
    bool aboutBoxShows() { return eventually ([this] { return aboutWindow() != nullptr && aboutWindow()->isVisible(); }); }
    bool noticeShows() { return eventually ([this] { return noticeWindow() != nullptr && noticeWindow()->isVisible(); }); }

    // Messages are flushed first so that queued closings have run; a hidden box that still held
    // modal state would make the modal count non-zero.
    bool noBoxShows()
    {
        flushMessages();
        return onMessageThread ([this]
        {
            return ! (aboutWindow() != nullptr && aboutWindow()->isVisible())
                && ! (noticeWindow() != nullptr && noticeWindow()->isVisible())
                && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        });
    }

    // The label, with two spaces on each side, is the one read() reports for the about box's only
    // button.
    void clickAboutOk()
    {
        onMessageThread ([this] { aboutWindow()->triggerButtonClick ("  OK  "); });
    }

    // The handler ignores its argument and gives the same 202 reply to every call; declared before
    // the processor and the editor, the server is destroyed after them.
    LoopbackHttpServer updateServer { [] (int) { return std::optional<LoopbackHttpServer::Reply> ({ 202, {}, {} }); }, std::chrono::hours (1), std::chrono::minutes (5) };
    std::unique_ptr<KelvraAudioProcessor> processor;
    std::unique_ptr<KelvraAudioProcessorEditor> editor;
};

//==============================================================================
struct LanguageCase
{
    // The suite names cases by the letters alone, so "ja_JP.UTF-8" becomes "jaJPUTF" and "JA_JP"
    // becomes "JAJP", both distinct from "jaJP".
    const char* localeName;
    juce::String title;
    juce::String body;
};

// Lets gtest print a parameter by its locale instead of its bytes.
void PrintTo (const LanguageCase& row, std::ostream* os) { *os << row.localeName; }

class AboutBoxLanguage : public AboutBoxTest,
                         public testing::WithParamInterface<LanguageCase>
{
};

// With no update announced the logo opens the about box, and no notice window exists at all.
TEST_P (AboutBoxLanguage, LogoClickWithoutUpdateShowsTheAboutBox)
{
    setDisplayLanguage (GetParam().localeName);
    click (logo);

    ASSERT_TRUE (aboutBoxShows());
    const auto box = aboutBox();
    EXPECT_TRUE (box->modal);
    EXPECT_EQ (box->title, GetParam().title);
    EXPECT_EQ (box->message, GetParam().body);
    EXPECT_EQ (box->icon, juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (box->buttons, (Buttons { { "  OK  ", 1 } }));
    EXPECT_FALSE (notice().has_value());
}

// Only a tag starting with lower-case "ja" reads Japanese; Chinese keeps English texts.
INSTANTIATE_TEST_SUITE_P (Languages, AboutBoxLanguage,
                          testing::Values (LanguageCase { "en_US", englishAboutTitle, englishAboutBody },
                                           LanguageCase { "ja_JP", japaneseAboutTitle, japaneseAboutBody },
                                           LanguageCase { "ja_JP.UTF-8", japaneseAboutTitle, japaneseAboutBody },
                                           LanguageCase { "zh_CN", englishAboutTitle, englishAboutBody },
                                           LanguageCase { "ko_KR", englishAboutTitle, englishAboutBody },
                                           LanguageCase { "JA_JP", englishAboutTitle, englishAboutBody }),
                          [] (const auto& row) { return juce::String (row.param.localeName).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString(); });

//==============================================================================
enum class Dismissal { okButton, returnKey, escapeKey, closeRequest };

// Indexed by the enum's value, so the order must match the enum's.
const char* const dismissalNames[] { "OkButton", "ReturnKey", "EscapeKey", "CloseRequest" };
void PrintTo (Dismissal row, std::ostream* os) { *os << dismissalNames[(int) row]; }
std::string nameOfDismissal (const testing::TestParamInfo<Dismissal>& row) { return dismissalNames[(int) row.param]; }

class AboutBoxDismissal : public AboutBoxTest,
                          public testing::WithParamInterface<Dismissal>
{
};

// Every way of closing hides the box without deleting it, leaving exactly one alert window.
TEST_P (AboutBoxDismissal, HidesTheBoxAndKeepsIt)
{
    click (logo);
    ASSERT_TRUE (aboutBoxShows());

    onMessageThread ([this]
    {
        auto& window = *aboutWindow();

        switch (GetParam())
        {
            case Dismissal::okButton:     window.triggerButtonClick ("  OK  "); break;
            case Dismissal::returnKey:    pressKey (window, juce::KeyPress::returnKey); break;
            case Dismissal::escapeKey:    pressKey (window, juce::KeyPress::escapeKey); break;
            // The call through Component& still dispatches to the window's override, as a close
            // request from the window system would.
            case Dismissal::closeRequest: static_cast<juce::Component&> (window).userTriedToCloseWindow(); break;
        }
    });

    EXPECT_TRUE (eventually ([this] { return ! aboutWindow()->isVisible(); }));
    EXPECT_TRUE (noBoxShows());
    EXPECT_TRUE (aboutBox().has_value()) << "a closed box stays with the editor until it is replaced";
    EXPECT_EQ (onMessageThread (alertWindowsOnDesktop), 1);
}

INSTANTIATE_TEST_SUITE_P (Ways, AboutBoxDismissal,
                          testing::Values (Dismissal::okButton, Dismissal::returnKey, Dismissal::escapeKey, Dismissal::closeRequest),
                          nameOfDismissal);

//==============================================================================
struct NoticeCase
{
    // name becomes the test's name; clicked picks the logo or the badge.
    const char* name;
    const char* localeName;
    juce::ImageButton& (*clicked) (const EditorControls&);
    NoticeTexts texts;
};

void PrintTo (const NoticeCase& row, std::ostream* os) { *os << row.name; }

class UpdateNotice : public AboutBoxTest,
                     public testing::WithParamInterface<NoticeCase>
{
};

TEST_P (UpdateNotice, ClickWithUpdateShowsTheNotice)
{
    // The language is set after the update is known, so the notice's texts follow the language at
    // the click, not at the check.
    announceUpdate();
    setDisplayLanguage (GetParam().localeName);
    click (GetParam().clicked);

    ASSERT_TRUE (noticeShows());
    const auto box = notice();
    EXPECT_TRUE (box->modal);
    EXPECT_EQ (box->title, GetParam().texts.title);
    EXPECT_EQ (box->message, GetParam().texts.message);
    EXPECT_EQ (box->icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (box->buttons, (Buttons { { GetParam().texts.openButton, 1 }, { GetParam().texts.laterButton, 2 } }));
    // The about box has not been made yet: the click opened the notice instead.
    EXPECT_FALSE (aboutBox().has_value());
}

INSTANTIATE_TEST_SUITE_P (Clicks, UpdateNotice,
                          testing::Values (NoticeCase { "LogoEnglish", "en_US", logo, englishNotice },
                                           NoticeCase { "BadgeEnglish", "en_US", badge, englishNotice },
                                           NoticeCase { "LogoJapanese", "ja_JP", logo, japaneseNotice },
                                           NoticeCase { "BadgeJapanese", "ja_JP", badge, japaneseNotice },
                                           NoticeCase { "BadgeChinese", "zh_TW", badge, englishNotice }),
                          [] (const auto& row) { return std::string (row.param.name); });

//==============================================================================
enum class Decline { laterButton, escapeKey, closeRequest };

// Indexed by the enum's value, so the order must match the enum's.
const char* const declineNames[] { "SecondButton", "EscapeKey", "CloseRequest" };
void PrintTo (Decline row, std::ostream* os) { *os << declineNames[(int) row]; }
std::string nameOfDecline (const testing::TestParamInfo<Decline>& row) { return declineNames[(int) row.param]; }

class DeclinedNotice : public AboutBoxTest,
                       public testing::WithParamInterface<Decline>
{
};

TEST_P (DeclinedNotice, ShowsTheAboutBoxInTheLanguageOfTheFirstClick)
{
    announceUpdate();
    setDisplayLanguage ("ja_JP");
    click (logo);
    ASSERT_TRUE (noticeShows());

    // A change of language while the notice is open reaches neither it nor the box after it.
    setDisplayLanguage ("en_US");

    onMessageThread ([this]
    {
        auto& window = *noticeWindow();

        switch (GetParam())
        {
            // The later button is found by its Japanese text, as the notice was built under ja_JP.
            case Decline::laterButton:  window.triggerButtonClick (japaneseNotice.laterButton); break;
            case Decline::escapeKey:    pressKey (window, juce::KeyPress::escapeKey); break;
            case Decline::closeRequest: static_cast<juce::Component&> (window).userTriedToCloseWindow(); break;
        }
    });

    // Each of the three ways of declining leads on to the about box.
    ASSERT_TRUE (aboutBoxShows());
    const auto box = aboutBox();
    EXPECT_TRUE (box->modal);
    EXPECT_EQ (box->title, japaneseAboutTitle);
    EXPECT_EQ (box->message, japaneseAboutBody);
    // The notice is hidden and no longer modal, yet it still exists.
    EXPECT_FALSE (notice()->visible);
    EXPECT_FALSE (notice()->modal);

    // Nothing is recorded: the badge stays, and the next click, in the new language, asks again.
    clickAboutOk();
    ASSERT_TRUE (noBoxShows());
    EXPECT_TRUE (processor->isUpdateAvailable());
    EXPECT_TRUE (onMessageThread ([this] { return controlsOf (*editor).notice.isVisible(); }));

    click (badge);
    ASSERT_TRUE (noticeShows());
    EXPECT_EQ (notice()->title, englishNotice.title);
}

INSTANTIATE_TEST_SUITE_P (Ways, DeclinedNotice,
                          testing::Values (Decline::laterButton, Decline::escapeKey, Decline::closeRequest),
                          nameOfDecline);

//==============================================================================
// The framework opens web pages through xdg-open on Linux; a script of that name first on
// PATH records what it is given instead of starting a browser.
class FakeBrowser
{
public:
    // The script appends its arguments to the log, one line per call; the folder goes first on
    // PATH so it is found before any system xdg-open.
    FakeBrowser()
    {
        folder.createDirectory();
        const auto script = folder.getChildFile ("xdg-open");
        // The line ends must be plain line feeds, or the #! line names no interpreter.
        script.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log.getFullPathName() + "'\n", false, false, "\n");
        script.setExecutePermission (true);

        // Kept to be put back in the destructor; empty when PATH is unset.
        oldPath = juce::SystemStats::getEnvironmentVariable ("PATH", {});
        setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~FakeBrowser()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::StringArray launches() const
    {
        juce::StringArray lines;
        log.readLines (lines);
        // Empty lines are dropped, so only lines holding arguments count as launches.
        lines.removeEmptyStrings();
        return lines;
    }

private:
    // A name that does not exist yet, so no folder or log left by an earlier run is reused.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("kelvra-browser", {});
    juce::File log = folder.getChildFile ("launches.log");
    juce::String oldPath;
};

TEST_F (AboutBoxTest, FirstNoticeButtonOpensTheWebSiteOnceAndNothingElse)
{
    FakeBrowser browser;
    announceUpdate();
    click (logo);
    ASSERT_TRUE (noticeShows());

    onMessageThread ([this] { noticeWindow()->triggerButtonClick (englishNotice.openButton); });

    // The browser is started in a child process: wait for it, then for any second launch.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    while (browser.launches().isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (20);

    juce::Thread::sleep (500);

    // The address the build expects must use https and must be the only line logged.
    const juce::String website (KELVRA_EXPECTED_WEBSITE);
    EXPECT_TRUE (website.startsWith ("https://"));
    EXPECT_EQ (browser.launches(), juce::StringArray (website));
    EXPECT_TRUE (noBoxShows());
    // The open button closes the notice without leading on to the about box.
    EXPECT_FALSE (aboutBox().has_value());
    EXPECT_FALSE (notice()->visible);
}

//==============================================================================
TEST_F (AboutBoxTest, RepeatedShowingKeepsOneWindowOfEachKind)
{
    // Over five rounds the about box is reused, so the count stays at one.
    for (int round = 0; round < 5; ++round)
    {
        click (logo);
        ASSERT_TRUE (aboutBoxShows());
        clickAboutOk();
        ASSERT_TRUE (noBoxShows());
        EXPECT_EQ (onMessageThread (alertWindowsOnDesktop), 1) << "round " << round;
    }

    announceUpdate();

    for (int round = 0; round < 5; ++round)
    {
        click (badge);
        ASSERT_TRUE (noticeShows());
        onMessageThread ([this] { noticeWindow()->triggerButtonClick (englishNotice.laterButton); });
        ASSERT_TRUE (aboutBoxShows());
        clickAboutOk();
        ASSERT_TRUE (noBoxShows());
        // The count of two is the hidden notice and the hidden about box, one of each.
        EXPECT_EQ (onMessageThread (alertWindowsOnDesktop), 2) << "round " << round;
    }
}

//==============================================================================
// The host may close the editor while a box is open: the box goes with it, and the closing
// call that the framework still delivers must not reach the deleted editor. Under the
// address sanitizer any such access fails the run.
enum class OpenBox { notice, aboutBox, aboutBoxAfterNotice };

// Indexed by the enum's value, so the order must match the enum's.
const char* const openBoxNames[] { "Notice", "AboutBox", "AboutBoxAfterNotice" };
void PrintTo (OpenBox row, std::ostream* os) { *os << openBoxNames[(int) row]; }
std::string nameOfOpenBox (const testing::TestParamInfo<OpenBox>& row) { return openBoxNames[(int) row.param]; }

class EditorDeletedWhileOpen : public AboutBoxTest,
                               public testing::WithParamInterface<OpenBox>
{
};

TEST_P (EditorDeletedWhileOpen, NoClosingCallReachesTheEditor)
{
    // Only the plain about box is opened without a known update; the other two cases need the
    // notice.
    if (GetParam() != OpenBox::aboutBox)
        announceUpdate();

    click (logo);

    // Declining the notice first makes the about box that follows it the one open when the editor
    // goes.
    if (GetParam() == OpenBox::aboutBoxAfterNotice)
    {
        ASSERT_TRUE (noticeShows());
        onMessageThread ([this] { noticeWindow()->triggerButtonClick (englishNotice.laterButton); });
    }

    ASSERT_TRUE (GetParam() == OpenBox::notice ? noticeShows() : aboutBoxShows());

    // Only the editor is deleted; the processor lives on, as when a host closes the editor window.
    onMessageThread ([this] { editor.reset(); });
    flushMessages();

    // The boxes are deleted with the editor and leave no modal state behind.
    EXPECT_EQ (onMessageThread (alertWindowsOnDesktop), 0) << "no about box may follow a deleted editor";
    EXPECT_EQ (onMessageThread ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }), 0);
}

INSTANTIATE_TEST_SUITE_P (Boxes, EditorDeletedWhileOpen,
                          testing::Values (OpenBox::notice, OpenBox::aboutBox, OpenBox::aboutBoxAfterNotice),
                          nameOfOpenBox);

//==============================================================================
// Screenshots of the boxes as the X server shows them, written to the build folder.
struct ScreenshotCase
{
    // fileName also names the test, "about-en.png" becoming "abouten"; updateKnown decides whether
    // the update is announced and so which box the logo opens.
    const char* fileName;
    const char* localeName;
    bool updateKnown;
};

void PrintTo (const ScreenshotCase& row, std::ostream* os) { *os << row.fileName; }

class Screenshot : public AboutBoxTest,
                   public testing::WithParamInterface<ScreenshotCase>
{
};

TEST_P (Screenshot, ScreenShowsTheBoxAsItIsDrawn)
{
    setDisplayLanguage (GetParam().localeName);
    // The Windows interface fonts the editor names do not exist here; a Japanese font from
    // the distribution stands in, so that the Japanese texts can be seen. (The editor was
    // made under en_US and left the framework's default typeface as it was.)
    if (juce::String (GetParam().localeName).startsWith ("ja"))
    {
        // The assertion message tells where the font comes from when it is missing.
        ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains ("IPAexGothic")) << "scripts/install-deps installs it";
        onMessageThread ([] { juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("IPAexGothic"); });
    }

    if (GetParam().updateKnown)
        announceUpdate();

    click (logo);
    ASSERT_TRUE (GetParam().updateKnown ? noticeShows() : aboutBoxShows());

    // The window is looked up again at each call, so the lookup runs inside each message-thread
    // call.
    const auto window = [this]() -> juce::AlertWindow& { return GetParam().updateKnown ? *noticeWindow() : *aboutWindow(); };
    const auto area = onMessageThread ([&] { return window().getScreenBounds(); });
    // The window's own drawing at scale 1, against which the screen's pixels are compared.
    const auto drawn = onMessageThread ([&] { return window().createComponentSnapshot (window().getLocalBounds(), true, 1.0f); });

    // The window paints asynchronously after it appears: wait until the screen has it.
    std::vector<std::uint32_t> pixels;
    std::string error;
    const auto shown = [&]
    {
        // Pixels are row by row, y * width + x; a colour compares with its alpha masked off, as in
        // the loop below.
        pixels = captureScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight(), error);

        if (pixels.empty())
            return false;

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                if (pixels[(size_t) (y * area.getWidth() + x)] != (drawn.getPixelAt (x, y).getARGB() & 0xffffffu))
                    return false;

        return true;
    };

    const auto deadline = juce::Time::getMillisecondCounter() + 5000;

    // Polled every 50 ms for up to five seconds; pixels keeps the last capture either way.
    while (! shown() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (50);

    // An empty capture means the screen could not be read, and error says why.
    ASSERT_FALSE (pixels.empty()) << error;
    EXPECT_TRUE (shown()) << "the screen does not show the box as drawn";

    // The saved image is built from the screen's pixels, not the drawn ones, made opaque.
    juce::Image screenshot (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            screenshot.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * area.getWidth() + x)])));

    const auto file = juce::File (KELVRA_SCREENSHOT_DIR).getChildFile (GetParam().fileName);
    file.getParentDirectory().createDirectory();
    // The old file is deleted because a FileOutputStream on an existing file appends to it.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (screenshot, stream)) << file.getFullPathName();

    // The typeface name set above is cleared for the tests that follow, in every case, including
    // the English ones that set none.
    onMessageThread ([] { juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ({}); });
}

INSTANTIATE_TEST_SUITE_P (Boxes, Screenshot,
                          testing::Values (ScreenshotCase { "about-en.png", "en_US", false },
                                           ScreenshotCase { "about-ja.png", "ja_JP", false },
                                           ScreenshotCase { "notice-en.png", "en_US", true },
                                           ScreenshotCase { "notice-ja.png", "ja_JP", true }),
                          [] (const auto& row) { return juce::String (row.param.fileName).upToFirstOccurrenceOf (".", false, false).removeCharacters ("-").toStdString(); });
