#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// One run of the render tool, as given on its command line.
struct RenderOptions
{
    struct Setting
    {
        juce::String name;
        float value; // the parameter's normalised value, 0 to 1
    };

    juce::File input;        // WAV file to process; the demo programme when not set
    juce::File output;       // WAV file to write; nothing is written when not set
    juce::String pluginPath; // a .vst3 bundle or a VST2 .so
    std::vector<Setting> settings;
    int blockSize = 512;
    bool doublePrecision = false;
    bool showHelp = false;
};

// The built plug-ins the tool loads unless told otherwise.
juce::String builtVst3Path();
juce::String builtVst2Path();

// Fills `options` from the arguments (without the program name). Returns an error
// message of one line, or an empty string when the command line is fine.
juce::String parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options);

extern const char* const renderUsage;
