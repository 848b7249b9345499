#include <LoopbackHttpServer.h>
#include <SignalSource.h>
#include <StressSupport.h>
#include <TestUpdateEndpoint.h>

#include <processor/KelvraAudioProcessor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;

    constexpr auto runTime = 3s;

    // A few chunks the message thread restores in turn, as a host recalling presets does.
    std::vector<juce::MemoryBlock> presetChunks()
    {
        KelvraAudioProcessor source;
        std::vector<juce::MemoryBlock> chunks;
        juce::Random random (3);

        for (int preset = 0; preset < 8; ++preset)
        {
            for (auto* parameter : source.getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

            source.setDecibel (random.nextBool());
            chunks.emplace_back();
            source.getStateInformation (chunks.back());
        }

        return chunks;
    }
}

// The threads of a host and the instance at once: the audio thread processes blocks, an
// automation thread moves all five parameters through setValueNotifyingHost, the update
// check learns of a newer version a second into the run, and this thread, the message
// thread, saves and restores states and polls the update flag like the editor. Meanwhile a
// second instance is destroyed while its update request waits for an answer.
TEST (Concurrency, AutomationAndStateRestoresWhileProcessing)
{
    using Reply = LoopbackHttpServer::Reply;
    const auto presets = presetChunks();
    LoopbackHttpServer updateServer ([] (int) { return std::optional<Reply> ({ 202, {}, {} }); }, 1s);
    aimUpdateCheckAt (updateServer.updateAddress());
    KelvraAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);

    LoopbackHttpServer silentServer ([] (int) { return std::optional<Reply>(); });
    aimUpdateCheckAt (silentServer.updateAddress());
    auto pending = std::make_unique<KelvraAudioProcessor>();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, uncleanBlocks { 0 }, automationChanges { 0 };

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        auto signal = SignalSource::tone (48000.0, 0.55);

        while (! stop)
        {
            signal.fill (buffer, 128);
            processor.processBlock (buffer, midi);

            if (! stress::allClean (buffer, 128))
                ++uncleanBlocks;

            ++blocks;
        }
    });

    std::thread automationThread ([&]
    {
        juce::Random random (1);
        const auto& parameters = processor.getParameters();

        while (! stop)
        {
            auto* parameter = parameters[random.nextInt (parameters.size())];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
            ++automationChanges;
        }
    });

    int restores = 0;
    auto updateSeen = false, updateWithdrawn = false;
    juce::MemoryBlock saved;

    for (const auto end = Clock::now() + runTime; Clock::now() < end; ++restores)
    {
        processor.getStateInformation (saved);
        const auto& chunk = restores % 2 == 0 ? presets[(size_t) (restores / 2) % presets.size()] : saved;
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());

        // The flag goes from false to true at most once.
        const auto available = processor.isUpdateAvailable();
        updateWithdrawn = updateWithdrawn || (updateSeen && ! available);
        updateSeen = updateSeen || available;

        if (pending != nullptr && silentServer.waitForRequests (1, 0ms))
            pending.reset();
    }

    stop = true;
    audioThread.join();
    automationThread.join();

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (automationChanges.load(), 0);
    EXPECT_GT (restores, 0);
    EXPECT_EQ (uncleanBlocks.load(), 0);
    EXPECT_TRUE (updateSeen);
    EXPECT_FALSE (updateWithdrawn);
    EXPECT_EQ (pending, nullptr) << "the second instance's request never arrived";
    EXPECT_TRUE (silentServer.waitForHangUps (1, 2s)) << "the cancelled request's connection stayed open";

    // With the other threads gone, a restored preset is exactly what the processor saves.
    for (const auto& preset : presets)
    {
        processor.setStateInformation (preset.getData(), (int) preset.getSize());
        processor.getStateInformation (saved);
        EXPECT_EQ (saved, preset);
    }
}
