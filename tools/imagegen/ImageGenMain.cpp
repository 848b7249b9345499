// kelvra_imagegen: draws the thirteen interface images and writes them as PNG files.
//
//     kelvra_imagegen <output folder>
//
// The output is the same, byte for byte, on every run: all texture comes from seeded noise.

#include "Artwork.h"

#include <iostream>

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: kelvra_imagegen <output folder>\n";
        return 2;
    }

    // Brings up and tears down the framework's singletons (typeface cache, image cache) cleanly.
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    juce::PNGImageFormat png;

    for (const auto& entry : kelvra::imagegen::drawAllImages())
    {
        const auto file = folder.getChildFile (entry.fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! png.writeImageToStream (entry.image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << file.getFullPathName() << "\n";
    }

    return 0;
}
