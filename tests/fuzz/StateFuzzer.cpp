#include <processor/KelvraAudioProcessor.h>

#include <cmath>
#include <cstdlib>

namespace
{
    // A host keeps one instance and may hand it any number of states; each input starts
    // from the defaults so that a finding reproduces from that input alone.
    KelvraAudioProcessor& processor()
    {
        static KelvraAudioProcessor instance;
        return instance;
    }

    void resetToDefaults (KelvraAudioProcessor& plugin)
    {
        for (auto* parameter : plugin.getParameters())
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        plugin.setDecibel (false);
    }

    juce::MemoryBlock saved (KelvraAudioProcessor& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    }

    void require (bool condition)
    {
        if (! condition)
            std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& plugin = processor();
    resetToDefaults (plugin);

    plugin.setStateInformation (data, (int) size);

    // Whatever came in, the parameters hold finite values with Level within its range...
    for (auto* parameter : plugin.getParameters())
        require (std::isfinite (parameter->getValue()));

    require (plugin.parameters().levelParam->get() >= 0.0f && plugin.parameters().levelParam->get() <= 1.0f);

    // ...and the state written now reads back to itself.
    const auto first = saved (plugin);
    plugin.setStateInformation (first.getData(), (int) first.getSize());
    require (saved (plugin) == first);

    return 0;
}
