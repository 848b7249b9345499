#include "KelvraAudioProcessor.h"

#include <editor/KelvraAudioProcessorEditor.h>

namespace
{
    // Reports the number of steps of its 0.001 interval to hosts; JUCE 7's float parameter
    // would report a continuous parameter instead.
    class LevelParameter final : public juce::AudioParameterFloat
    {
    public:
        using AudioParameterFloat::AudioParameterFloat;

        int getNumSteps() const override { return juce::RangedAudioParameter::getNumSteps(); }
    };

    const juce::String pluginName { "Kelvra" };

    // A processed result below the smallest normal float, such as a subnormal input passed on
    // at unity gain or the tail of a filter, would reach a single-precision host as a
    // subnormal number; it becomes 0.
    void narrowWithoutSubnormals (const juce::AudioBuffer<double>& source, juce::AudioBuffer<float>& destination) noexcept
    {
        for (int channel = 0; channel < destination.getNumChannels(); ++channel)
        {
            const auto* in = source.getReadPointer (channel);
            auto* out = destination.getWritePointer (channel);

            for (int i = 0; i < destination.getNumSamples(); ++i)
            {
                const auto narrowed = (float) in[i];
                out[i] = std::fpclassify (narrowed) == FP_SUBNORMAL ? 0.0f : narrowed;
            }
        }
    }
}

KelvraAudioProcessor::KelvraAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , engine (std::make_unique<LimiterEngine>())
{
    params.enableParam = new juce::AudioParameterBool ({ "dbEnable", 0 }, "Enable", true);
    addParameter (params.enableParam);

    // Created with a 0.01 interval so that the host text shows two decimals, then given
    // the 0.001 range that governs snapping and normalisation.
    params.levelParam = new LevelParameter ({ "dbMain", 0 }, "Level", juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f, 1.0f, false), 0.0f);
    params.levelParam->range = juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f, false);
    addParameter (params.levelParam);

    params.turboParam = new juce::AudioParameterBool ({ "dbTurbo", 0 }, "Turbo", false);
    addParameter (params.turboParam);

    params.safeParam = new juce::AudioParameterBool ({ "dbSafe", 0 }, "Safe", false);
    addParameter (params.safeParam);

    params.monitorParam = new juce::AudioParameterBool ({ "dbMonitor", 0 }, "Monitor", false);
    addParameter (params.monitorParam);

    startUpdateCheck();
}

KelvraAudioProcessor::~KelvraAudioProcessor()
{
    engine.reset();
    stopUpdateCheck();
}

const juce::String KelvraAudioProcessor::getName() const { return pluginName; }

bool KelvraAudioProcessor::supportsDoublePrecisionProcessing() const { return true; }
double KelvraAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool KelvraAudioProcessor::acceptsMidi() const { return false; }
bool KelvraAudioProcessor::producesMidi() const { return false; }
bool KelvraAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* KelvraAudioProcessor::createEditor()
{
    return new KelvraAudioProcessorEditor (*this);
}

bool KelvraAudioProcessor::hasEditor() const { return true; }

int KelvraAudioProcessor::getNumPrograms() { return 1; }
int KelvraAudioProcessor::getCurrentProgram() { return 0; }
void KelvraAudioProcessor::setCurrentProgram (int) {}
// Hosts list the one program (the VST3 client publishes it as a program list): it is named.
const juce::String KelvraAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void KelvraAudioProcessor::changeProgramName (int, const juce::String&) {}

bool KelvraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void KelvraAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    loudnessFloor.prepare (sampleRate);

    const auto channels = std::max ({ 2, getTotalNumInputChannels(), getTotalNumOutputChannels() });
    doubleBuffer.setSize (channels, std::max (0, maximumExpectedSamplesPerBlock), false, false, true);
}

void KelvraAudioProcessor::releaseResources()
{
    engine->reset();
}

void KelvraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Reuses the storage sized in prepareToPlay; grows only for a block larger than announced.
    doubleBuffer.makeCopyOf (buffer, true);

    if (processDoubleBlock (doubleBuffer))
        narrowWithoutSubnormals (doubleBuffer, buffer);
    else
        buffer.makeCopyOf (doubleBuffer, true);
}

void KelvraAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processDoubleBlock (buffer);
}

bool KelvraAudioProcessor::processDoubleBlock (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = getTotalNumInputChannels();

    // Bounded by the buffer too: a host may hand over fewer channels than the layout names.
    const auto numOutputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (auto channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (buffer.getNumChannels() == 0 || ! params.enableParam->get())
        return false;

    const auto* inL = buffer.getReadPointer (0);
    auto* outL = buffer.getWritePointer (0);
    const auto stereo = numInputs > 1 && buffer.getNumChannels() > 1;
    const auto* inR = stereo ? buffer.getReadPointer (1) : inL;
    auto* outR = stereo ? buffer.getWritePointer (1) : outL;

    LimiterEngine::Controls controls;
    controls.drive = LimiterEngine::driveGain (params.levelParam->get());
    controls.safeGain = LimiterEngine::safeGainOf (params.levelParam->get());
    controls.turbo = params.turboParam->get();
    controls.safe = params.safeParam->get();

    engine->startBlock (getSampleRate(), ! stereo);
    loudnessFloor.measureBlock (buffer.getArrayOfReadPointers(), buffer.getNumChannels(), numSamples, ! stereo, controls);

    // Safe and Monitor are read at every sample, the other controls once per block.
    for (int i = 0; i < numSamples; ++i)
    {
        controls.safe = params.safeParam->get();
        controls.monitor = params.monitorParam->get();
        engine->processSample (inL[i], inR[i], outL[i], outR[i], controls, loudnessFloor.next());
    }

    return true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvraAudioProcessor();
}
