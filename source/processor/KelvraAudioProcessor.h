#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <LimiterEngine.h>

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

    juce::AudioParameterBool* enableParam = nullptr;
    juce::AudioParameterBool* turboParam = nullptr;
    juce::AudioParameterBool* safeParam = nullptr;
    juce::AudioParameterBool* monitorParam = nullptr;
    juce::AudioParameterFloat* levelParam = nullptr;

    double peakSmoothed = 0.0;
    double rmsSmoothed = 0.0;
    double peakSmoothCoef = 0.0;
    double rmsSmoothCoef = 0.0;

    std::unique_ptr<LimiterEngine> engine;

    bool isDecibel = false;

    std::atomic<bool> threadsStarted { false };
    std::thread updateThread;
    std::atomic<bool> updateAvailable { false };

private:
    void startBackgroundThreads();
    void checkForUpdate();
    void stopBackgroundThreads();

    // Created before the update thread starts and destroyed after it has been joined.
    std::unique_ptr<UpdateRequest> updateRequest;

    // The block algorithm in place; false when Enable is off and the block was left as it came.
    bool processDoubleBlock (juce::AudioBuffer<double>& buffer) noexcept;

    // Double-precision copy of single-precision host blocks, sized in prepareToPlay so
    // that the audio thread does not allocate.
    juce::AudioBuffer<double> doubleBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvraAudioProcessor)
};
