#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <LimiterEngine.h>
#include <LoudnessFloor.h>

#include "UpdateRequest.h"

#include <atomic>
#include <memory>
#include <thread>

// The plug-in instance: buses, the five host parameters, block processing through the
// LimiterEngine, the state chunk and the background update check.
class KelvraAudioProcessor final : public juce::AudioProcessor
{
public:
    KelvraAudioProcessor();
    ~KelvraAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The five host parameters, typed. The base class owns them; the set never changes.
    struct Parameters
    {
        juce::AudioParameterBool* enableParam = nullptr;
        juce::AudioParameterFloat* levelParam = nullptr;
        juce::AudioParameterBool* turboParam = nullptr;
        juce::AudioParameterBool* safeParam = nullptr;
        juce::AudioParameterBool* monitorParam = nullptr;
    };

    const Parameters& parameters() const noexcept { return params; }

    // The editor's readout unit, dB or percent: a display preference saved with the state,
    // with no effect on the sound. Message thread only.
    bool isDecibel() const noexcept { return decibelReadout; }
    void setDecibel (bool showDecibels) noexcept { decibelReadout = showDecibels; }

    // Set, on the update thread, once the maker's update server has answered that a newer
    // version exists; any thread may read it.
    bool isUpdateAvailable() const noexcept { return updateAvailable.load(); }

    // Blocks until the update check has ended; returns at once when it has, or never started.
    void waitForUpdateCheck();

    // What block processing works on, to be looked at between blocks.
    const LimiterEngine& getEngine() const noexcept { return *engine; }
    const LoudnessFloor& getLoudnessFloor() const noexcept { return loudnessFloor; }

private:
    void startUpdateCheck();
    void checkForUpdate() noexcept;
    void stopUpdateCheck();

    Parameters params;
    LoudnessFloor loudnessFloor;
    std::unique_ptr<LimiterEngine> engine;
    bool decibelReadout = false;

    std::atomic<bool> threadsStarted { false };
    std::atomic<bool> updateAvailable { false };
    std::thread updateThread;

    // Created before the update thread starts and destroyed after it has been joined.
    std::unique_ptr<UpdateRequest> updateRequest;

    // The block algorithm in place; false when Enable is off and the block was left as it came.
    bool processDoubleBlock (juce::AudioBuffer<double>& buffer) noexcept;

    // Double-precision copy of single-precision host blocks, sized in prepareToPlay so
    // that the audio thread does not allocate.
    juce::AudioBuffer<double> doubleBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvraAudioProcessor)
};
