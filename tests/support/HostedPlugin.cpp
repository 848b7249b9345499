/*
 * Loads the built VST3 and VST2 binaries through the framework's hosting formats and drives them
 * as a host would. describe scans the built file, and load instantiates the first description
 * found. loadPrepared then sets the bus layout, checks the channel counts, sets the precision and
 * calls prepareToPlay, in that order. Every failure is recorded as a test failure and yields a
 * null instance or an empty result, so callers must check before use. Parameters are found by
 * display name, and saved state is read the way each format's host stores it.
 */
#include "HostedPlugin.h"

#include <gtest/gtest.h>

namespace hosted
{
    namespace
    {
        std::unique_ptr<juce::AudioPluginFormat> makeFormat (Format format)
        {
            // Any format other than vst3 gets VST2 hosting.
            if (format == Format::vst3)
                return std::make_unique<juce::VST3PluginFormat>();

            return std::make_unique<juce::VSTPluginFormat>();
        }
    }

    const char* nameOf (Format format)
    {
        return format == Format::vst3 ? "VST3" : "VST2";
    }

    juce::String pathOf (Format format)
    {
        // The VST3 binary lies in Kelvra.vst3/Contents/<architecture>-linux/ (-win/). The
        // framework's Linux hosting takes the bundle, its Windows hosting the binary.
        if (format == Format::vst3)
           #if JUCE_WINDOWS
            return KELVRA_VST3_BINARY;
           #else
            // Three parent steps lead from the binary through its architecture folder and Contents
            // up to the Kelvra.vst3 bundle.
            return juce::File (KELVRA_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory().getFullPathName();
           #endif

        return KELVRA_VST2_PATH;
    }

    juce::OwnedArray<juce::PluginDescription> describe (Format format)
    {
        juce::OwnedArray<juce::PluginDescription> descriptions;
        // A fresh format object scans the file on each call.
        makeFormat (format)->findAllTypesForFile (descriptions, pathOf (format));
        return descriptions;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (Format format, double sampleRate, int blockSize)
    {
        const auto descriptions = describe (format);

        // With no description found, the test fails before any instantiation is tried.
        if (descriptions.isEmpty())
        {
            ADD_FAILURE() << "no plug-in found in " << pathOf (format);
            return {};
        }

        juce::String error;
        // Only the first description found is instantiated.
        auto instance = makeFormat (format)->createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);

        if (instance == nullptr)
            ADD_FAILURE() << "cannot load " << pathOf (format) << ": " << error;

        return instance;
    }

    std::string describe (const Setup& setup)
    {
        // For example, VST2 in double precision with one channel gives "VST2_double_mono"; any
        // other channel count is named stereo.
        return std::string (nameOf (setup.format)) + (setup.doublePrecision ? "_double_" : "_float_") + (setup.numChannels == 1 ? "mono" : "stereo");
    }

    std::vector<Setup> allSetups()
    {
        std::vector<Setup> setups;

        // Two formats times two precisions times stereo and mono give eight setups, with stereo
        // before mono for each.
        for (const auto format : allFormats)
            for (const auto doublePrecision : { false, true })
                for (const auto numChannels : { 2, 1 })
                    setups.push_back ({ format, doublePrecision, numChannels });

        return setups;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPrepared (const Setup& setup, double sampleRate, int blockSize)
    {
        auto plugin = load (setup.format, sampleRate, blockSize);

        if (plugin == nullptr)
            return {};

        // Only mono changes the layout; stereo keeps the plug-in's default, which the channel
        // checks below then require to be two channels.
        if (setup.numChannels == 1)
        {
            const auto mono = juce::AudioChannelSet::mono();
            EXPECT_TRUE (plugin->setBusesLayout ({ { mono }, { mono } })) << "mono layout refused";
        }

        EXPECT_EQ (plugin->getTotalNumInputChannels(), setup.numChannels);
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), setup.numChannels);

        // The precision is chosen before prepareToPlay, which the framework expects.
        plugin->setProcessingPrecision (setup.doublePrecision ? juce::AudioProcessor::doublePrecision
                                                              : juce::AudioProcessor::singlePrecision);
        plugin->prepareToPlay (sampleRate, blockSize);
        return plugin;
    }

    void setParameter (juce::AudioPluginInstance& plugin, const juce::String& name, float value)
    {
        for (auto* parameter : plugin.getParameters())
        {
            // The name is read with up to 100 characters and must match exactly; the first match
            // wins.
            if (parameter->getName (100) == name)
            {
                parameter->setValueNotifyingHost (value);
                return;
            }
        }

        ADD_FAILURE() << "no parameter " << name;
    }

    bool enterVst3Module (juce::DynamicLibrary& library)
    {
       #if JUCE_WINDOWS
        auto* initDll = reinterpret_cast<bool (*)()> (library.getFunction ("InitDll"));
        return initDll != nullptr && initDll();
       #else
        auto* moduleEntry = reinterpret_cast<bool (*) (void*)> (library.getFunction ("ModuleEntry"));
        // On Linux the entry point receives the library's native handle; on Windows it takes no
        // argument.
        return moduleEntry != nullptr && moduleEntry (library.getNativeHandle());
       #endif
    }

    bool exitVst3Module (juce::DynamicLibrary& library)
    {
       #if JUCE_WINDOWS
        auto* moduleExit = reinterpret_cast<bool (*)()> (library.getFunction ("ExitDll"));
       #else
        auto* moduleExit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit"));
       #endif
        return moduleExit != nullptr && moduleExit();
    }

    void setMode (juce::AudioPluginInstance& plugin, const Mode& mode, float level)
    {
        // Only Level, Turbo, Safe and Monitor are set, in that order; Enable keeps its current
        // value.
        setParameter (plugin, "Level", level);
        setParameter (plugin, "Turbo", mode.turbo ? 1.0f : 0.0f);
        setParameter (plugin, "Safe", mode.safe ? 1.0f : 0.0f);
        setParameter (plugin, "Monitor", mode.monitor ? 1.0f : 0.0f);
    }

    juce::MemoryBlock savedState (Format format, juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;

        if (format == Format::vst2)
            EXPECT_TRUE (juce::VSTPluginFormat::getChunkData (&plugin, state, false));
        else
            plugin.getStateInformation (state);

        return state;
    }

    std::string vst3ComponentState (const juce::MemoryBlock& hostState)
    {
        // The host's saved document is itself binary XML; a missing document or a missing
        // IComponent child gives an empty string.
        const auto document = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        if (document == nullptr || document->getChildByName ("IComponent") == nullptr)
            return {};

        juce::MemoryBlock component;
        // The base64 text of the IComponent child decodes to the plug-in's own component chunk.
        component.fromBase64Encoding (document->getChildByName ("IComponent")->getAllSubText());
        return bytesOf (component);
    }

    std::string bytesOf (const juce::MemoryBlock& block)
    {
        return std::string ((const char*) block.getData(), block.getSize());
    }
}
