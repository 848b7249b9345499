#include <ScreenCapture.h>

#include <BinaryData.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Opens the built Kelvra.vst3's editor in a real top-level window, as a host does, takes a
// screenshot from the X server and checks known pixels of the window face and of the Level
// readout, which shows 0.0 with the default Level of 0. Writes the screenshot to the PNG
// file named on the command line. Exit code 0 when every check passes.
namespace
{
    const juce::Rectangle<int> editorArea { 0, 0, 350, 600 };

    // Points of the window face that no control covers.
    const juce::Point<int> backgroundPoints[] = { { 5, 5 }, { 67, 30 }, { 180, 35 }, { 346, 40 }, { 175, 62 },
                                                  { 100, 486 }, { 300, 488 }, { 170, 580 }, { 60, 60 } };

    // The readout's glyph area and the glyphs of 0.0 in it.
    const juce::Rectangle<int> readoutArea { 78, 18, 76, 34 };

    juce::Image embedded (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

    juce::Image expectedFace()
    {
        juce::Image face (juce::Image::ARGB, editorArea.getWidth(), editorArea.getHeight(), true);
        juce::Graphics g (face);
        g.drawImageAt (embedded (BinaryData::background_png, BinaryData::background_pngSize), 0, 0);

        const auto digits = embedded (BinaryData::digits_png, BinaryData::digits_pngSize);
        const auto zero = digits.getClippedImage ({ 0, 0, digits.getWidth(), digits.getHeight() / 11 });
        g.drawImageAt (zero, 114, 18);
        g.drawImageAt (embedded (BinaryData::digit_point_png, BinaryData::digit_point_pngSize), 132, 18);
        g.drawImageAt (zero, 136, 18);
        return face;
    }

    std::uint32_t rgbOf (juce::Colour colour) { return colour.getARGB() & 0xffffffu; }

    class EditorWindowApplication final : public juce::JUCEApplication,
                                          private juce::Timer
    {
    public:
        const juce::String getApplicationName() override { return "Kelvra Editor Window"; }
        const juce::String getApplicationVersion() override { return "1.0"; }
        bool moreThanOneInstanceAllowed() override { return true; }

        void initialise (const juce::String&) override
        {
            const auto arguments = getCommandLineParameterArray();

            if (arguments.size() != 1)
                return fail ("usage: <screenshot.png>");

            screenshotFile = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);

            // The module lies in Kelvra.vst3/Contents/<architecture>-linux/ (-win/). The
            // framework's Linux hosting takes the bundle, its Windows hosting the module.
           #if JUCE_WINDOWS
            const juce::File plugInFile (KELVRA_VST3_BINARY);
           #else
            const auto plugInFile = juce::File (KELVRA_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
           #endif
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> descriptions;
            format.findAllTypesForFile (descriptions, plugInFile.getFullPathName());

            if (descriptions.isEmpty())
                return fail ("no plug-in in " + plugInFile.getFullPathName());

            juce::String error;
            plugin = format.createInstanceFromDescription (*descriptions[0], 48000.0, 512, error);

            if (plugin == nullptr)
                return fail ("cannot load the plug-in: " + error);

            editor.reset (plugin->createEditorIfNeeded());

            if (editor == nullptr)
                return fail ("the plug-in has no editor");

            window = std::make_unique<juce::Component> ("Kelvra");
            window->setOpaque (true);
            window->addAndMakeVisible (*editor);
            window->setBounds (editorArea.withSize (editor->getWidth(), editor->getHeight()));
            window->addToDesktop (0);
            window->setVisible (true);

            startTimer (250);
        }

        void shutdown() override
        {
            stopTimer();

            if (window != nullptr)
                window->removeAllChildren();

            editor.reset();
            window.reset();
            plugin.reset();
        }

        void systemRequestedQuit() override { quit(); }

    private:
        void fail (const juce::String& message)
        {
            std::cout << "FAILED: " << message << std::endl;
            setApplicationReturnValue (1);
            quit();
        }

        // The plug-in paints on its own timer: try until the face shows or time runs out.
        void timerCallback() override
        {
            const auto failures = check();

            if (failures.isEmpty() || ++attempts == 40)
            {
                stopTimer();
                saveScreenshot();

                if (failures.isEmpty())
                {
                    std::cout << "editor window checked after " << (attempts + 1) << " screenshot(s), saved in " << screenshotFile.getFullPathName() << std::endl;
                    quit();
                }
                else
                {
                    fail (failures.joinIntoString ("\n"));
                }
            }
        }

        juce::StringArray check()
        {
            juce::StringArray failures;

            if (editor->getWidth() != 350 || editor->getHeight() != 600)
                failures.add ("editor size " + editor->getBounds().toString());

            const auto screen = editor->getScreenBounds();
            std::string error;
            pixels = captureScreen (screen.getX(), screen.getY(), editorArea.getWidth(), editorArea.getHeight(), error);

            if (pixels.empty())
            {
                failures.add (error);
                return failures;
            }

            const auto face = expectedFace();
            const auto compare = [&] (int x, int y, const char* what)
            {
                const auto shown = pixels[(size_t) (y * editorArea.getWidth() + x)];
                const auto expected = rgbOf (face.getPixelAt (x, y));

                if (shown != expected)
                    failures.add (juce::String (what) + " pixel (" + juce::String (x) + ", " + juce::String (y) + ") is "
                                  + juce::String::toHexString ((int) shown) + ", expected " + juce::String::toHexString ((int) expected));
            };

            for (const auto& point : backgroundPoints)
                compare (point.x, point.y, "background");

            for (int y = readoutArea.getY(); y < readoutArea.getBottom() && failures.size() < 10; ++y)
                for (int x = readoutArea.getX(); x < readoutArea.getRight() && failures.size() < 10; ++x)
                    compare (x, y, "readout");

            return failures;
        }

        void saveScreenshot()
        {
            if (pixels.empty())
                return;

            juce::Image screenshot (juce::Image::RGB, editorArea.getWidth(), editorArea.getHeight(), false);

            for (int y = 0; y < screenshot.getHeight(); ++y)
                for (int x = 0; x < screenshot.getWidth(); ++x)
                    screenshot.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * screenshot.getWidth() + x)])));

            screenshotFile.deleteFile();
            juce::FileOutputStream stream (screenshotFile);
            juce::PNGImageFormat png;

            if (! stream.openedOk() || ! png.writeImageToStream (screenshot, stream))
                std::cout << "cannot write " << screenshotFile.getFullPathName() << std::endl;
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::Component> window;
        std::vector<std::uint32_t> pixels;
        juce::File screenshotFile;
        int attempts = 0;
    };
}

START_JUCE_APPLICATION (EditorWindowApplication)
