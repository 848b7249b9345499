#include <SignalSource.h>
#include <StressSupport.h>
#include <TestUpdateEndpoint.h>

#include <processor/KelvraAudioProcessor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;

    // Destruction cancels the update check's request, which then stops waiting for the
    // network, and joins its thread; the bound is margin for a loaded machine.
    constexpr auto destructionBound = 1s;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    int64_t milliseconds (Clock::duration duration)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (duration).count();
    }

    // Settings in host order: Enable, Level, Turbo, Safe, Monitor.
    void applySettings (KelvraAudioProcessor& processor, int variant)
    {
        const float settings[][5] = {
            { 1.0f, 0.5f, 0.0f, 0.0f, 0.0f },
            { 1.0f, 1.0f, 0.0f, 1.0f, 0.0f },
            { 1.0f, 0.8f, 1.0f, 0.0f, 0.0f },
            { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f },
        };

        for (int index = 0; index < 5; ++index)
            processor.getParameters()[index]->setValueNotifyingHost (settings[variant % 4][index]);
    }

    // A short life in a host after prepareToPlay: blocks, a state round trip, release. Returns
    // a digest (FNV-1a over the sample bits) of the output so that instances can be compared.
    juce::uint64 liveBriefly (KelvraAudioProcessor& processor, int numBlocks)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        auto signal = SignalSource::tone (sampleRate, 0.55);
        juce::uint64 digest = 14695981039346656037ull;

        for (int block = 0; block < numBlocks; ++block)
        {
            signal.fill (buffer, blockSize);
            processor.processBlock (buffer, midi);
            EXPECT_TRUE (stress::allClean (buffer, blockSize)) << "block " << block;

            for (int channel = 0; channel < 2; ++channel)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    juce::uint32 bits;
                    const auto sample = buffer.getSample (channel, i);
                    std::memcpy (&bits, &sample, sizeof (bits));
                    digest = (digest ^ bits) * 1099511628211ull;
                }
            }
        }

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        processor.releaseResources();
        return digest;
    }

    // Every instance asks a server it cannot reach while it lives, as on a machine off line
    // (the test program runs without the machine's network where the system allows it).
    class Lifetime : public testing::Test
    {
    protected:
        void SetUp() override
        {
            aimUpdateCheckAt ("https://updates.kelvra.invalid/kelvra_update.php");
        }
    };
}

TEST_F (Lifetime, SixtyFourInstancesOneAfterAnother)
{
    Clock::duration slowestDestruction {};

    for (int instance = 0; instance < 64; ++instance)
    {
        auto processor = std::make_unique<KelvraAudioProcessor>();
        applySettings (*processor, instance);
        processor->prepareToPlay (sampleRate, blockSize);
        liveBriefly (*processor, 20);

        const auto start = Clock::now();
        processor.reset();
        const auto destruction = Clock::now() - start;
        EXPECT_LT (destruction, destructionBound) << "instance " << instance;
        slowestDestruction = std::max (slowestDestruction, destruction);
    }

    RecordProperty ("slowestDestructionMilliseconds", (int) milliseconds (slowestDestruction));
}

TEST_F (Lifetime, SixteenInstancesProcessInParallelThreads)
{
    constexpr int numInstances = 16;
    constexpr int numBlocks = 400; // about 2 s of audio each

    // Created, prepared and destroyed on this thread, as a host does on its message thread.
    std::vector<std::unique_ptr<KelvraAudioProcessor>> processors;

    for (int instance = 0; instance < numInstances; ++instance)
    {
        processors.push_back (std::make_unique<KelvraAudioProcessor>());
        applySettings (*processors.back(), instance);
        processors.back()->prepareToPlay (sampleRate, blockSize);
    }

    std::vector<juce::uint64> digests (numInstances);
    std::vector<std::thread> audioThreads;

    for (int instance = 0; instance < numInstances; ++instance)
        audioThreads.emplace_back ([&, instance] { digests[(size_t) instance] = liveBriefly (*processors[(size_t) instance], numBlocks); });

    for (auto& thread : audioThreads)
        thread.join();

    // Instances share nothing: the same settings and input give the same output in every one.
    for (int instance = 4; instance < numInstances; ++instance)
        EXPECT_EQ (digests[(size_t) instance], digests[(size_t) instance % 4]) << "instance " << instance;

    for (int variant = 1; variant < 4; ++variant)
        EXPECT_NE (digests[(size_t) variant], digests[0]) << "settings " << variant << " should sound different";

    for (auto& processor : processors)
    {
        const auto start = Clock::now();
        processor.reset();
        EXPECT_LT (Clock::now() - start, destructionBound);
    }
}
