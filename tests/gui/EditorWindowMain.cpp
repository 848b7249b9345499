#include <ScreenCapture.h>

#include <BinaryData.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <vector>

// Opens the built Kelvra.vst3's editor in a real top-level window, as a host does, and checks
// the screenshots the system gives of it in two states that the host sets: the defaults, and
// Level 0.75 with Turbo and Monitor on. In each, everything but the fader must show the window
// face built here from the embedded images: the readout, the enable switch, the Turbo panel
// and the glow of the grilles around it, the levers and the lamps. At the defaults the whole
// window must also equal the reference picture (docs/editor.png, taken by the Linux build).
//
// Usage: kelvra_editor_window <reference.png> <screenshot.png>. The defaults' screenshot is
// written to the second file, the other state's beside it. Exit code 0 when every check passes.
namespace
{
    const juce::Rectangle<int> editorArea { 0, 0, 350, 600 };

    // The fader moves with Level; the face above and below it is checked in every state.
    const juce::Rectangle<int> faderArea { 0, 65, 350, 416 };

    // A readout glyph: '0' to '9' or '.', and its left edge (the glyphs' tops are at y = 18).
    struct Glyph
    {
        char character;
        int x;
    };

    struct State
    {
        const char* description;
        const char* fileSuffix; // of its screenshot
        float level;
        bool turbo, monitor;
        std::vector<Glyph> readout; // in percent, right-aligned on the point
        bool isReference;           // the state of the reference picture
    };

    const State states[] = {
        { "defaults", "", 0.0f, false, false, { { '0', 114 }, { '.', 132 }, { '0', 136 } }, true },
        { "Level 0.75, Turbo and Monitor on", "-level-turbo-monitor", 0.75f, true, true, { { '7', 96 }, { '5', 114 }, { '.', 132 }, { '0', 136 } }, false },
    };

    // How long to try for each state: the editor paints on its own 50 ms timer.
    const int attemptIntervalMs = 250;
    const int attemptsPerState = 40;

    juce::Image embedded (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

    // The off (upper) or on (lower) frame of a two-frame switch image, drawn at its place.
    void drawSwitch (juce::Graphics& g, const char* data, int size, juce::Point<int> position, bool on)
    {
        const auto image = embedded (data, size);
        const auto frameHeight = image.getHeight() / 2;
        g.drawImageAt (image.getClippedImage ({ 0, on ? frameHeight : 0, image.getWidth(), frameHeight }), position.x, position.y);
    }

    juce::Image expectedFace (const State& state)
    {
        juce::Image face (juce::Image::ARGB, editorArea.getWidth(), editorArea.getHeight(), true);
        juce::Graphics g (face);

        if (state.turbo)
            g.drawImageAt (embedded (BinaryData::background_turbo_png, BinaryData::background_turbo_pngSize), 0, 0);
        else
            g.drawImageAt (embedded (BinaryData::background_png, BinaryData::background_pngSize), 0, 0);

        const auto digits = embedded (BinaryData::digits_png, BinaryData::digits_pngSize);
        const auto cellHeight = digits.getHeight() / 11;

        for (const auto& glyph : state.readout)
        {
            if (glyph.character == '.')
                g.drawImageAt (embedded (BinaryData::digit_point_png, BinaryData::digit_point_pngSize), glyph.x, 18);
            else
                g.drawImageAt (digits.getClippedImage ({ 0, (glyph.character - '0') * cellHeight, digits.getWidth(), cellHeight }), glyph.x, 18);
        }

        drawSwitch (g, BinaryData::enable_button_png, BinaryData::enable_button_pngSize, { 12, 10 }, true);
        drawSwitch (g, BinaryData::turbo_button_png, BinaryData::turbo_button_pngSize, { 72, 492 }, state.turbo);
        drawSwitch (g, BinaryData::safe_switch_png, BinaryData::safe_switch_pngSize, { 256, 515 }, false);
        drawSwitch (g, BinaryData::monitor_switch_png, BinaryData::monitor_switch_pngSize, { 0, 515 }, state.monitor);
        g.drawImageAt (embedded (BinaryData::logo_png, BinaryData::logo_pngSize), 185, 11);
        return face;
    }

    std::uint32_t rgbOf (juce::Colour colour) { return colour.getARGB() & 0xffffffu; }

    // The pixels of the screenshot that differ from the expected image, outside the area left out.
    juce::String differences (const std::vector<std::uint32_t>& shown, const juce::Image& expected, juce::Rectangle<int> leftOut, const juce::String& what)
    {
        int count = 0, checked = 0;
        juce::Point<int> first;

        for (int y = 0; y < editorArea.getHeight(); ++y)
        {
            for (int x = 0; x < editorArea.getWidth(); ++x)
            {
                if (leftOut.contains (x, y))
                    continue;

                ++checked;

                if (shown[(size_t) (y * editorArea.getWidth() + x)] != rgbOf (expected.getPixelAt (x, y)) && count++ == 0)
                    first = { x, y };
            }
        }

        if (count == 0)
            return {};

        return juce::String (count) + " of " + juce::String (checked) + " pixels differ from " + what + ", the first at " + first.toString()
             + ": " + juce::String::toHexString ((int) shown[(size_t) (first.y * editorArea.getWidth() + first.x)]) + ", expected "
             + juce::String::toHexString ((int) rgbOf (expected.getPixelAt (first.x, first.y)));
    }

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

            if (arguments.size() != 2)
                return fail ("usage: <reference.png> <screenshot.png>");

            const auto referenceFile = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);
            reference = juce::ImageFileFormat::loadFrom (referenceFile);

            if (reference.getBounds() != editorArea)
                return fail ("no " + juce::String (editorArea.getWidth()) + " x " + juce::String (editorArea.getHeight()) + " picture in " + referenceFile.getFullPathName());

            screenshotFile = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[1]);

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

            enter (states[0]);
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

        // Sets the state's parameters as host automation does; the editor shows them after its
        // next timer tick, so the first screenshot is taken a few ticks later.
        void enter (const State& state)
        {
            for (auto* parameter : plugin->getParameters())
            {
                const auto name = parameter->getName (100);

                if (name == "Level")
                    parameter->setValueNotifyingHost (state.level);
                else if (name == "Turbo")
                    parameter->setValueNotifyingHost (state.turbo ? 1.0f : 0.0f);
                else if (name == "Monitor")
                    parameter->setValueNotifyingHost (state.monitor ? 1.0f : 0.0f);
            }

            attempts = 0;
            startTimer (attemptIntervalMs);
        }

        // Tries until the state shows or its time runs out, then goes on to the next state.
        void timerCallback() override
        {
            const auto& state = states[stateIndex];
            const auto failures = check (state);

            if (failures.isEmpty() || ++attempts == attemptsPerState)
            {
                stopTimer();
                saveScreenshot (screenshotFile.getSiblingFile (screenshotFile.getFileNameWithoutExtension() + state.fileSuffix + ".png"));

                if (! failures.isEmpty())
                    return fail (juce::String (state.description) + ": " + failures.joinIntoString ("\n"));

                std::cout << state.description << " checked after " << (attempts + 1) << " screenshot(s)" << std::endl;

                if (++stateIndex == (int) std::size (states))
                    return quit();

                enter (states[stateIndex]);
            }
        }

        juce::StringArray check (const State& state)
        {
            juce::StringArray failures;

            if (editor->getWidth() != editorArea.getWidth() || editor->getHeight() != editorArea.getHeight())
                failures.add ("editor size " + editor->getBounds().toString());

            const auto screen = editor->getScreenBounds();
            std::string error;
            pixels = captureScreen (screen.getX(), screen.getY(), editorArea.getWidth(), editorArea.getHeight(), error);

            if (pixels.empty())
            {
                failures.add (error);
                return failures;
            }

            failures.add (differences (pixels, expectedFace (state), faderArea, "the window face"));

            if (state.isReference)
                failures.add (differences (pixels, reference, {}, "the reference picture"));

            failures.removeEmptyStrings();
            return failures;
        }

        void saveScreenshot (const juce::File& file)
        {
            if (pixels.empty())
                return;

            juce::Image screenshot (juce::Image::RGB, editorArea.getWidth(), editorArea.getHeight(), false);

            for (int y = 0; y < screenshot.getHeight(); ++y)
                for (int x = 0; x < screenshot.getWidth(); ++x)
                    screenshot.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000u | pixels[(size_t) (y * screenshot.getWidth() + x)])));

            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat png;

            if (! stream.openedOk() || ! png.writeImageToStream (screenshot, stream))
                std::cout << "cannot write " << file.getFullPathName() << std::endl;
            else
                std::cout << "screenshot saved in " << file.getFullPathName() << std::endl;
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::Component> window;
        juce::Image reference;
        std::vector<std::uint32_t> pixels;
        juce::File screenshotFile;
        int stateIndex = 0;
        int attempts = 0;
    };
}

START_JUCE_APPLICATION (EditorWindowApplication)
