/*
 * Turns the tool's command-line arguments into a RenderOptions, walking them left to right and
 * stopping at the first error, which it returns as a one-line message. Numeric text goes through
 * one strict parser, which the --set and --block checks each narrow further. File arguments are
 * resolved against the working directory at parse time.
 */
#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

const char* const renderUsage =
    "usage: kelvra_render [input.wav] [options]\n"
    "\n"
    "Renders a WAV file (PCM or 32-bit float; without one, a built-in demo programme) through\n"
    "the built Kelvra plug-in and prints the input and output peak and RMS levels.\n"
    "\n"
    "  --out FILE       write the processed audio to FILE (32-bit float WAV)\n"
    "  --set NAME=VALUE set a parameter by name to a normalised value from 0 to 1,\n"
    "                   e.g. --set Level=0.75 --set Turbo=1; may be repeated\n"
    "  --block N        process in blocks of N samples (default 512)\n"
    "  --double         process in double precision (default single)\n"
    "  --plugin PATH    load this .vst3 bundle or VST2 .so (default: the built Kelvra.vst3)\n"
    "  --vst2           load the built VST2 Kelvra.so\n"
    "  --help           show this text\n"
    "\n"
    "Parameters for --set (a switch is on from 0.5; only Enable is on by default):\n"
    "  Enable    on processes; off passes the audio through untouched\n"
    "  Level     the drive, linear in dB: VALUE x 18 dB, from 0 to +18 dB (default 0)\n"
    "  Turbo     switches to a second chain with a low-band compressor and a saturator\n"
    "  Safe      starts either chain with a slow-release limiter\n"
    "  Monitor   divides the output by the drive, to judge the sound at matched loudness\n"
    "  Bypass    VST3 only: the host's bypass switch, added by the framework's VST3 client;\n"
    "            on passes the audio through untouched, as Enable off does\n"
    "\n"
    "Input samples that are not finite numbers (NaN, infinite) are counted; the plug-in takes\n"
    "them as silence, and the input levels are those of the other samples.\n";

// The binary's first parent is the architecture folder, the second Contents and the third the
// .vst3 bundle, which is the path returned.
juce::String builtVst3Path()
{
    // The module lies in Kelvra.vst3/Contents/<architecture>-linux/; hosts load the bundle.
    return juce::File (KELVRA_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
}

juce::String builtVst2Path()
{
    return KELVRA_VST2_PATH;
}

namespace
{
    // 65536 samples, the largest value --block accepts.
    constexpr int largestBlockSize = 1 << 16;

    bool parseNumber (const juce::String& text, double& number)
    {
        // Surrounding whitespace is trimmed away, so " 0.5 " is accepted.
        const auto utf8 = text.trim().toStdString();
        char* end = nullptr;
        // strtod sets errno to ERANGE on overflow but never clears it, so it is reset first.
        errno = 0;
        number = std::strtod (utf8.c_str(), &end);
        // An empty string yields 0 with nothing consumed, so it is rejected outright; a non-NUL
        // end rejects trailing text such as "0.5x", and isfinite rejects "nan" and "inf", which
        // strtod accepts.
        return ! utf8.empty() && errno == 0 && *end == '\0' && std::isfinite (number);
    }

    juce::String parseSetting (const juce::String& text, RenderOptions::Setting& setting)
    {
        // The name is the text before the first '=' and the value everything after it, so
        // "Level=0.5=1" gives the value "0.5=1", which fails as a number.
        const auto name = text.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto valueText = text.fromFirstOccurrenceOf ("=", false, false);
        double value = 0.0;

        // Without '=', upToFirstOccurrenceOf returns the whole text, so the contains check is what
        // catches "Level".
        if (! text.contains ("=") || name.isEmpty())
            return "--set needs NAME=VALUE, not '" + text + "'";

        if (! parseNumber (valueText, value))
            return "value of " + name + " is not a number: '" + valueText + "'";

        if (value < 0.0 || value > 1.0)
            return "value of " + name + " is out of range (0 to 1): " + valueText.trim();

        setting = { name, (float) value };
        return {};
    }

    juce::String parseBlockSize (const juce::String& text, int& blockSize)
    {
        double value = 0.0;

        // The checks are made on the double before the cast, so "512.5", "0" and "1e9" are all
        // refused, while "1e3" passes as 1000.
        if (! parseNumber (text, value) || value != std::floor (value) || value < 1.0 || value > largestBlockSize)
            return "block size must be a whole number from 1 to " + juce::String (largestBlockSize) + ", not '" + text + "'";

        blockSize = (int) value;
        return {};
    }

    juce::File fileFromArgument (const juce::String& text)
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile (text);
    }
}

juce::String parseRenderOptions (const juce::StringArray& arguments, RenderOptions& options)
{
    // The default is set before the loop, so a later --plugin or --vst2 replaces it; when both
    // appear, the last one wins.
    options.pluginPath = builtVst3Path();
    bool haveInput = false;

    for (int index = 0; index < arguments.size(); ++index)
    {
        const auto& argument = arguments[index];
        const auto takesValue = argument == "--out" || argument == "--set" || argument == "--block" || argument == "--plugin";

        if (takesValue && index + 1 >= arguments.size())
            return argument + " needs a value";

        // The pre-increment consumes the value, so the loop never reads it as an option: in "--set
        // --help", "--help" is parsed as NAME=VALUE and fails.
        const auto value = takesValue ? arguments[++index] : juce::String();
        juce::String error;

        if (argument == "--help" || argument == "-h")
        {
            // Parsing goes on after --help, so a later bad argument is still reported as an error.
            options.showHelp = true;
        }
        else if (argument == "--out")
        {
            options.output = fileFromArgument (value);
        }
        else if (argument == "--set")
        {
            RenderOptions::Setting setting;
            error = parseSetting (value, setting);
            options.settings.push_back (setting);
        }
        else if (argument == "--block")
        {
            error = parseBlockSize (value, options.blockSize);
        }
        else if (argument == "--double")
        {
            options.doublePrecision = true;
        }
        else if (argument == "--plugin")
        {
            options.pluginPath = fileFromArgument (value).getFullPathName();
        }
        else if (argument == "--vst2")
        {
            options.pluginPath = builtVst2Path();
        }
        else if (argument.startsWith ("-"))
        {
            error = "unknown option '" + argument + "' (see --help)";
        }
        else if (haveInput)
        {
            error = "more than one input file: '" + argument + "'";
        }
        else
        {
            options.input = fileFromArgument (argument);
            haveInput = true;
        }

        // Returning at once leaves the options filled only up to the failing argument.
        if (error.isNotEmpty())
            return error;
    }

    // An empty string tells the caller that every argument was accepted.
    return {};
}
