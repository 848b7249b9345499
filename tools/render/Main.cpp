// kelvra_render: a small command-line host that renders audio through the built Kelvra
// plug-in (VST3 or VST2) and prints the input and output levels and the processing speed.

#include "ProgressLine.h"
#include "RenderOptions.h"
#include "WavHeader.h"

#include <TestSignals.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <filesystem>
#include <iostream>

namespace
{
    constexpr double demoSampleRate = 48000.0;
    constexpr double demoSeconds = 8.0;
    constexpr double demoPeak = 0.891250938; // -1 dBFS

    struct Audio
    {
        juce::AudioBuffer<float> samples;
        // This matches the demo rate; readInput replaces it with the file's rate when it succeeds.
        double sampleRate = demoSampleRate;
        juce::String description;
    };

    // Why the file is refused before the framework's reader opens it, or nothing: only WAV
    // files in an encoding that the reader decodes go on.
    juce::String headerProblem (const WavHeader& header)
    {
        if (header.container.isEmpty())
            return "not a WAV file";

        if (header.container != "WAV")
            return header.container + " file; only WAV files (PCM or 32-bit float) are read";

        // A negative tag is how the header reports a missing format chunk. It is tested only once
        // the container is known to be WAV.
        if (header.formatTag < 0)
            return "damaged WAV header (no format chunk)";

        if (! header.hasReadableEncoding())
            return "unsupported WAV encoding (" + header.encodingName() + "); only PCM of 8, 16, 24 or 32 bits and 32-bit float are read";

        return {};
    }

    // The reader pads a data chunk that the file cuts short with silence, so the frames its
    // header claims are checked against the bytes the file holds after the chunk's start.
    juce::String lengthProblem (const juce::AudioFormatReader& reader, const WavHeader& header)
    {
        // Stereo 24-bit audio gives 6 bytes per frame, so 600 bytes after the data start hold 100
        // frames.
        const auto bytesPerFrame = (juce::int64) (reader.numChannels * reader.bitsPerSample / 8);
        const auto framesPresent = header.bytesAfterDataStart / bytesPerFrame;

        if (reader.lengthInSamples == 0)
            return "no audio frames";

        if (framesPresent < reader.lengthInSamples)
            return "truncated: the file holds " + juce::String (framesPresent) + " of the " + juce::String (reader.lengthInSamples) + " frames its header claims";

        // AudioBuffer sizes are int, and the buffer is sized with an int cast of this length
        // below, so the length must fit first.
        if (reader.lengthInSamples > std::numeric_limits<int>::max())
            return "too long";

        return {};
    }

    // The checks run from cheap file-system facts to the file's contents, and each failure returns
    // one line starting with the path. On a failure, audio may be left partly filled, but render
    // returns the error and does not use it.
    juce::String readInput (const juce::File& file, Audio& audio)
    {
        const auto name = "cannot read '" + file.getFullPathName() + "': ";

        if (file.isDirectory())
            return name + "is a directory";

        if (! file.existsAsFile())
            return name + "no such file";

        if (! file.hasReadAccess())
            return name + "permission denied";

        auto stream = file.createInputStream();

        if (stream == nullptr)
            return name + "cannot open";

        const auto header = readWavHeader (*stream);

        if (auto problem = headerProblem (header); problem.isNotEmpty())
            return name + problem;

        // The header was read from this same stream, so it is rewound before the reader parses the
        // file from the start.
        stream->setPosition (0);
        juce::WavAudioFormat wav;
        // release hands the stream to the reader. The final true lets the format delete the stream
        // if opening fails, so it is freed on either path.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

        if (reader == nullptr)
            return name + "damaged WAV header";

        if (reader->numChannels < 1 || reader->numChannels > 2)
            return name + juce::String (reader->numChannels) + " channels; only mono and stereo can be processed";

        if (auto problem = lengthProblem (*reader, header); problem.isNotEmpty())
            return name + problem;

        audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

        if (! reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
            return name + "read error";

        audio.sampleRate = reader->sampleRate;
        audio.description = file.getFileName();
        return {};
    }

    Audio makeDemo()
    {
        const auto programme = signals::makeProgramme (demoSampleRate, demoSeconds, demoPeak);
        Audio audio;
        audio.samples.setSize (2, (int) programme.left.size());

        for (int i = 0; i < audio.samples.getNumSamples(); ++i)
        {
            audio.samples.setSample (0, i, (float) programme.left[(size_t) i]);
            audio.samples.setSample (1, i, (float) programme.right[(size_t) i]);
        }

        audio.description = "demo programme";
        return audio;
    }

    std::unique_ptr<juce::AudioPluginFormat> formatFor (const juce::String& path)
    {
        if (path.endsWithIgnoreCase (".vst3"))
            return std::make_unique<juce::VST3PluginFormat>();

        // Any path not ending in .vst3 is tried as VST2. A file that is neither is caught below,
        // when the format finds no types in it.
        return std::make_unique<juce::VSTPluginFormat>();
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& path, const Audio& audio, int blockSize, juce::String& error)
    {
        const auto name = "cannot load plug-in '" + path + "': ";
        auto format = formatFor (path);

        if (! juce::File (path).exists())
        {
            error = name + "no such file";
            return {};
        }

        juce::OwnedArray<juce::PluginDescription> descriptions;
        format->findAllTypesForFile (descriptions, path);

        if (descriptions.isEmpty())
        {
            error = name + "not a " + format->getName() + " plug-in";
            return {};
        }

        juce::String reason;
        // If the file holds several plug-in types, only the first is used.
        auto plugin = format->createInstanceFromDescription (*descriptions[0], audio.sampleRate, blockSize, reason);

        if (plugin == nullptr)
        {
            error = name + reason;
            return {};
        }

        // Input and output get the same layout, matching the audio. readInput admits only 1 or 2
        // channels, and the demo is always stereo.
        const auto channels = audio.samples.getNumChannels() == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();

        if (! plugin->setBusesLayout ({ { channels }, { channels } }))
        {
            error = name + "refuses " + channels.getDescription() + " in and out";
            return {};
        }

        return plugin;
    }

    // Settings are applied in order and matched by exact name (up to 100 characters) to the first
    // parameter that has it. An unknown name returns at once, listing the known names, and leaves
    // the earlier settings already applied. Each value goes to setValueNotifyingHost, which takes
    // a normalised 0 to 1 value.
    juce::String applySettings (juce::AudioPluginInstance& plugin, const std::vector<RenderOptions::Setting>& settings)
    {
        for (const auto& setting : settings)
        {
            const auto& parameters = plugin.getParameters();
            const auto found = std::find_if (parameters.begin(), parameters.end(), [&] (auto* parameter)
                                             { return parameter->getName (100) == setting.name; });

            if (found == parameters.end())
            {
                juce::StringArray names;

                for (auto* parameter : parameters)
                    names.add (parameter->getName (100));

                return "unknown parameter '" + setting.name + "' (known: " + names.joinIntoString (", ") + ")";
            }

            (*found)->setValueNotifyingHost (setting.value);
        }

        return {};
    }

    // Runs the audio through the plug-in in blocks, in place; returns the seconds spent in processBlock.
    template <typename Sample>
    double processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
    {
        // The block buffer is allocated once at full size and holds the precision the plug-in was
        // set to, so the float audio is converted on the way in and out.
        juce::AudioBuffer<Sample> block (audio.getNumChannels(), blockSize);
        juce::MidiBuffer midi;
        juce::int64 ticks = 0;
        ProgressLine progress;

        for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        {
            progress.update ((double) start / audio.getNumSamples());
            const auto length = std::min (blockSize, audio.getNumSamples() - start);
            // The last block may be shorter: 10000 samples in blocks of 4096 give 4096, 4096 and
            // 1808. The final true keeps the allocation, so shrinking does not reallocate.
            block.setSize (audio.getNumChannels(), length, false, false, true);

            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                std::copy_n (audio.getReadPointer (channel, start), length, block.getWritePointer (channel));

            // Only processBlock is timed; the copying and progress updates are left out of the
            // real-time figure.
            const auto began = juce::Time::getHighResolutionTicks();
            plugin.processBlock (block, midi);
            ticks += juce::Time::getHighResolutionTicks() - began;

            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                for (int i = 0; i < length; ++i)
                    audio.setSample (channel, start + i, (float) block.getSample (channel, i));
        }

        return juce::Time::highResolutionTicksToSeconds (ticks);
    }

    // True when both name one file, through any spelling or link.
    bool isSameFile (const juce::File& a, const juce::File& b)
    {
        const auto path = [] (const juce::File& file) { return std::filesystem::u8path (file.getFullPathName().toStdString()); };
        std::error_code error;
        // The error_code overload does not throw. When the output does not exist yet, the call
        // returns false, so a new file never counts as the input.
        return std::filesystem::equivalent (path (a), path (b), error);
    }

    // Why the output cannot be written where asked, found before anything is processed.
    juce::String outputProblem (const RenderOptions& options)
    {
        const auto name = "cannot write '" + options.output.getFullPathName() + "': ";

        if (! options.output.getParentDirectory().isDirectory())
            return name + "no such directory";

        if (options.output.isDirectory())
            return name + "is a directory";

        // The check applies only when an input file was given, since the demo has no file. It runs
        // before any processing, so a clash costs no render time.
        if (options.input != juce::File() && isSameFile (options.input, options.output))
            return name + "same file as the input";

        return {};
    }

    // Returns the reason the file could not be written, or an empty string.
    juce::String writeWav (const juce::File& file, const Audio& audio)
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (stream->failedToOpen())
            return stream->getStatus().getErrorMessage();

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), audio.sampleRate, (unsigned int) audio.samples.getNumChannels(), 32, {}, 0));

        if (writer == nullptr)
            return "no WAV writer for this format";

        // The stream stays owned here until a writer exists, so a failed createWriterFor still
        // frees it. From here on, only the writer holds it.
        stream.release(); // now owned by the writer

        if (! writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples()))
            return "write error";

        return {};
    }

    // Writes beside the target and moves the file over it only when complete, so that a failed
    // write leaves no partial file behind, nor spoils an older one.
    juce::String writeOutput (const juce::File& file, const Audio& audio)
    {
        const auto name = "cannot write '" + file.getFullPathName() + "': ";
        // The temporary file is created beside the target and hidden. If writing fails, the
        // temporary object removes it when it goes out of scope, and the target is never touched.
        juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

        if (auto reason = writeWav (temporary.getFile(), audio); reason.isNotEmpty())
            return name + reason;

        return temporary.overwriteTargetFileWithTemporary() ? juce::String() : name + "cannot replace it";
    }

    // The peak and the RMS of all channels together, of the samples that are finite numbers;
    // the others are counted apart, since the plug-in takes them as silence.
    struct Levels
    {
        float peak = 0.0f;
        double rms = 0.0;
        juce::int64 notFinite = 0;
    };

    // Peak and RMS are pooled over every channel. Samples 0.5, -0.5, 1.0 and one NaN give peak
    // 1.0, RMS √(1.5 / 3) ≈ 0.707 and notFinite 1.
    Levels measure (const juce::AudioBuffer<float>& samples)
    {
        Levels levels;
        double squares = 0.0;
        juce::int64 finite = 0;

        for (int channel = 0; channel < samples.getNumChannels(); ++channel)
        {
            for (int i = 0; i < samples.getNumSamples(); ++i)
            {
                const auto sample = samples.getSample (channel, i);

                if (! std::isfinite (sample))
                {
                    ++levels.notFinite;
                    continue;
                }

                levels.peak = std::max (levels.peak, std::abs (sample));
                // Squares are summed in double so that millions of small terms do not lose
                // precision.
                squares += (double) sample * sample;
                ++finite;
            }
        }

        // An empty buffer, or one with no finite samples, reports RMS 0, which levelsText prints
        // as -inf.
        levels.rms = finite > 0 ? std::sqrt (squares / (double) finite) : 0.0;
        return levels;
    }

    juce::String levelsText (const juce::AudioBuffer<float>& samples)
    {
        const auto dbfs = [] (double gain)
        {
            // A gain of 0 prints -inf instead of the -1000 floor; 0.5 prints -6.02.
            return gain > 0.0 ? juce::String (juce::Decibels::gainToDecibels (gain, -1000.0), 2) : juce::String ("-inf");
        };

        const auto levels = measure (samples);
        // Both figures are padded to 7 characters so the input and output lines line up in the
        // report.
        auto text = "peak " + dbfs (levels.peak).paddedLeft (' ', 7) + " dBFS   RMS " + dbfs (levels.rms).paddedLeft (' ', 7) + " dBFS";

        if (levels.notFinite > 0)
            text << "   of the finite samples; " << levels.notFinite << (levels.notFinite == 1 ? " sample is" : " samples are")
                 << " NaN or infinite, which the plug-in takes as silence";

        return text;
    }

    juce::String settingsText (const std::vector<RenderOptions::Setting>& settings)
    {
        juce::StringArray texts;

        for (const auto& setting : settings)
            texts.add (setting.name + "=" + juce::String (setting.value));

        return texts.isEmpty() ? juce::String ("defaults") : texts.joinIntoString (" ");
    }

    // Returns an error message of one line, or an empty string when the render succeeded.
    juce::String render (const RenderOptions& options)
    {
        Audio audio;

        if (options.input != juce::File())
        {
            if (auto error = readInput (options.input, audio); error.isNotEmpty())
                return error;
        }
        else
        {
            audio = makeDemo();
        }

        if (options.output != juce::File())
            if (auto problem = outputProblem (options); problem.isNotEmpty())
                return problem;

        juce::String error;
        auto plugin = loadPlugin (options.pluginPath, audio, options.blockSize, error);

        if (plugin == nullptr)
            return error;

        // The request is refused rather than quietly falling back to single precision.
        if (options.doublePrecision && ! plugin->supportsDoublePrecisionProcessing())
            return "the plug-in does not process in double precision";

        plugin->setProcessingPrecision (options.doublePrecision ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision);
        plugin->prepareToPlay (audio.sampleRate, options.blockSize);

        if (auto settingsError = applySettings (*plugin, options.settings); settingsError.isNotEmpty())
            return settingsError;

        const auto input = levelsText (audio.samples);
        const auto seconds = options.doublePrecision ? processInBlocks<double> (*plugin, audio.samples, options.blockSize)
                                                     : processInBlocks<float> (*plugin, audio.samples, options.blockSize);
        plugin->releaseResources();

        if (options.output != juce::File())
            if (auto writeError = writeOutput (options.output, audio); writeError.isNotEmpty())
                return writeError;

        // The speed is the audio duration over the time spent in processBlock: 8 s of audio
        // processed in 0.5 s reports 16.0x. A time of zero reports 0.0 rather than dividing by it.
        const auto audioSeconds = audio.samples.getNumSamples() / audio.sampleRate;
        const auto& description = plugin->getPluginDescription();

        std::cout << "plug-in   " << description.name << " " << description.version << " (" << description.pluginFormatName << ") " << options.pluginPath << "\n"
                  << "audio     " << audio.description << ", " << audio.samples.getNumChannels() << (audio.samples.getNumChannels() == 1 ? " channel, " : " channels, ")
                  << audio.sampleRate << " Hz, " << juce::String (audioSeconds, 2) << " s\n"
                  << "settings  " << settingsText (options.settings) << "; " << options.blockSize << "-sample blocks, "
                  << (options.doublePrecision ? "double" : "single") << " precision\n"
                  << "input     " << input << "\n"
                  << "output    " << levelsText (audio.samples) << (options.output != juce::File() ? "   -> " + options.output.getFullPathName() : juce::String()) << "\n"
                  << "time      " << juce::String (seconds, 3) << " s in processBlock for " << juce::String (audioSeconds, 2) << " s of audio: "
                  << juce::String (seconds > 0.0 ? audioSeconds / seconds : 0.0, 1) << "x real time" << std::endl;

        return {};
    }
}

int main (int argc, char* argv[])
{
    // The framework is initialised for the whole run, before any plug-in is loaded.
    juce::ScopedJuceInitialiser_GUI framework;

    juce::StringArray arguments;

    // argv[0], the program name, is skipped, and each argument is decoded as UTF-8.
    for (int index = 1; index < argc; ++index)
        arguments.add (juce::CharPointer_UTF8 (argv[index]));

    RenderOptions options;
    auto error = parseRenderOptions (arguments, options);

    // Help is printed only when the arguments parsed without error; a parse error is reported
    // instead.
    if (error.isEmpty() && options.showHelp)
    {
        std::cout << renderUsage;
        return 0;
    }

    if (error.isEmpty())
        error = render (options);

    if (error.isNotEmpty())
    {
        // Each CR and LF is swapped for a space, so any message prints on one line, and the run
        // exits with 1.
        std::cerr << "kelvra_render: " << error.replaceCharacters ("\r\n", "  ") << std::endl;
        return 1;
    }

    return 0;
}
