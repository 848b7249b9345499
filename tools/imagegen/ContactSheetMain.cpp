// kelvra_contactsheet: the editor face composed from the embedded images, switches off and on.
//
//     kelvra_contactsheet <output.png>
//
// Left: Enable, Turbo, Safe and Monitor off; right: all four on. Both show Level 0.5: the fader
// at mid-travel and the readout at 9.0 dB.

#include "EditorFace.h"
#include "Lettering.h"

#include <iostream>

int main (int argc, char* argv[])
{
    using namespace juce;
    using namespace kelvra::imagegen;

    if (argc != 2)
    {
        std::cerr << "usage: kelvra_contactsheet <output.png>\n";
        return 2;
    }

    ScopedJuceInitialiser_GUI juce;

    constexpr int margin = 20, caption = 14, gap = 12;
    Image sheet (Image::RGB, margin * 3 + 350 * 2, margin * 2 + caption + gap + 600, true);
    Graphics g (sheet);
    g.fillAll (Colour (0xff1c1d20));

    for (int column = 0; column < 2; ++column)
    {
        const bool on = column == 1;
        FaceState state;
        state.enable = state.turbo = state.safe = state.monitor = on;

        const auto x = margin + column * (350 + margin);
        const auto y = margin + caption + gap;
        g.drawImageAt (drawEditorFace (state), x, y);

        LetteringStyle style;
        style.strokeWidth = 1.6f;
        style.tracking = 2.4f;
        const auto label = makeLettering (on ? "ON" : "OFF", style, Rectangle<float> ((float) x, (float) margin, on ? 20.0f : 30.0f, (float) caption));
        g.setColour (Colour (0xffb8b6ae));
        g.fillPath (label);
    }

    const File file (File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    file.deleteFile();
    FileOutputStream out (file);

    if (! out.openedOk() || ! PNGImageFormat().writeImageToStream (sheet, out))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << file.getFullPathName() << "\n";
    return 0;
}
