/*
 * Exercises KelvraAudioProcessor's block handling: what prepareToPlay and releaseResources change,
 * bypass, level-dependent gains, the smoothed peak and RMS, mono layouts, empty and channel-less
 * buffers, host-cleared buffers, float against double, and bad samples. Tests build processors
 * with makeProcessor, ready them with prepare, pick a mode with setMode, and feed them blocks from
 * a SignalSource. Many tests run a twin processor on equivalent input and demand bit-for-bit equal
 * output and equal audioState snapshots. That way any hidden difference in the engine or the
 * smoothed levels shows up.
 */
#include "BlockTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace blocks;
using kelvra::test::Probe;

namespace
{
    // Channel counts for the single input bus and the single output bus that makeProcessor
    // imposes.
    struct Layout
    {
        int numInputs, numOutputs;
    };

    std::string describe (const Layout& layout)
    {
        return std::to_string (layout.numInputs) + " in, " + std::to_string (layout.numOutputs) + " out";
    }

    // The checks are non-fatal, so a layout that does not take fails the test but the processor is
    // still returned.
    std::unique_ptr<KelvraAudioProcessor> makeProcessor (Layout layout = { 2, 2 })
    {
        auto processor = std::make_unique<KelvraAudioProcessor>();
        EXPECT_TRUE (LayoutImposer::impose (*processor, layout.numInputs, layout.numOutputs));
        EXPECT_EQ (processor->getTotalNumInputChannels(), layout.numInputs);
        EXPECT_EQ (processor->getTotalNumOutputChannels(), layout.numOutputs);
        return processor;
    }

    // What a host does before processing starts.
    void prepare (KelvraAudioProcessor& processor, double rate = sampleRate)
    {
        // The rate defaults to the shared 48 kHz, and tests pass another rate to see what
        // preparing anew changes.
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);
    }

    template <typename Sample>
    void process (KelvraAudioProcessor& processor, juce::AudioBuffer<Sample>& buffer)
    {
        // A fresh empty MIDI buffer on each call, since no test here sends MIDI.
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    template <typename Sample>
    juce::AudioBuffer<Sample> copyOf (const juce::AudioBuffer<Sample>& buffer)
    {
        // makeCopyOf gives a separate copy of the samples, so the original can be processed in
        // place and compared afterwards.
        juce::AudioBuffer<Sample> copy;
        copy.makeCopyOf (buffer);
        return copy;
    }

    // An empty fixture: TYPED_TEST_SUITE runs each BlockPrecision test once for float and once for
    // double.
    template <typename Sample>
    class BlockPrecision : public testing::Test
    {
    };

    using Precisions = testing::Types<float, double>;
    TYPED_TEST_SUITE (BlockPrecision, Precisions);
}

//==============================================================================
TEST (BlockProcessing, PrepareSetsOnlyTheSmoothingCoefficients)
{
    // Each rate is paired with the smoothing coefficient that preparing at that rate must produce.
    const std::pair<double, double> rows[] = { { 44100.0, 0.998381615502 }, { 48000.0, 0.998513011427 }, { 96000.0, 0.999256229116 } };

    auto processor = makeProcessor();
    auto source = SignalSource::programme (sampleRate);
    *processor->parameters().levelParam = 0.5f;

    // A processor that is already running is re-prepared at each rate. Its smoothed levels and
    // engine must stay bitwise unchanged, so prepareToPlay resets neither.
    for (const auto& [rate, coefficient] : rows)
    {
        auto block = source.next<double> (2, blockSize);
        process (*processor, block);
        const auto before = audioState (*processor);

        prepare (*processor, rate);

        EXPECT_TRUE (audioState (*processor) == before) << rate;

        // From silence, one sample of a constant glides the smoothed levels by 1 - coefficient.
        auto fresh = makeProcessor();
        // A separate processor starting from silence makes its one-sample response depend on the
        // coefficient alone.
        prepare (*fresh, rate);
        juce::AudioBuffer<double> constant (2, 1);
        constant.setSample (0, 0, 0.5);
        constant.setSample (1, 0, 0.5);
        process (*fresh, constant);

        // After one sample from 0, peak = 0.5·(1 − coefficient), so 1 − peak/0.5 gives back the
        // coefficient.
        EXPECT_NEAR (1.0 - fresh->getLoudnessFloor().getSmoothedPeak() / 0.5, coefficient, 5e-13) << rate;
        // Both channels hold the same constant, so the peak and RMS targets are both 0.5 and glide
        // to the same value.
        EXPECT_EQ (fresh->getLoudnessFloor().getSmoothedRms(), fresh->getLoudnessFloor().getSmoothedPeak()) << rate;
    }
}

TEST (BlockProcessing, ReleaseResourcesResetsOnlyTheEngine)
{
    auto processor = makeProcessor();
    prepare (*processor);
    auto source = SignalSource::programme (sampleRate);
    *processor->parameters().levelParam = 0.8f;
    *processor->parameters().turboParam = true;

    auto block = source.next<double> (2, blockSize);
    process (*processor, block);
    const auto& floor = processor->getLoudnessFloor();
    const auto smoothed = std::make_pair (floor.getSmoothedPeak(), floor.getSmoothedRms());
    // These preconditions make sure there is engine state for releaseResources to reset and
    // smoothed state it must keep.
    ASSERT_GT (smoothed.first, 0.0);
    ASSERT_NE (engineBits (processor->getEngine()), engineBits (LimiterEngine()));

    processor->releaseResources();

    // The engine's bits must match a default-constructed LimiterEngine, while the smoothed levels
    // keep their last values.
    EXPECT_EQ (engineBits (processor->getEngine()), engineBits (LimiterEngine()));
    EXPECT_EQ (std::make_pair (floor.getSmoothedPeak(), floor.getSmoothedRms()), smoothed);
}

TYPED_TEST (BlockPrecision, EnableOffLeavesTheBufferAndEveryStateUntouched)
{
    auto processor = makeProcessor();
    prepare (*processor);
    auto source = SignalSource::programme (sampleRate);
    // chains[3] at Level 1, plus three warm-up blocks, leaves state that would change if bypass
    // processed anything.
    setMode (*processor, chains[3], 1.0f);

    for (int i = 0; i < 3; ++i)
    {
        auto block = source.next<TypeParam> (2, blockSize);
        process (*processor, block);
    }

    *processor->parameters().enableParam = false;
    const auto before = audioState (*processor);
    auto block = source.next<TypeParam> (2, blockSize);
    block.setSample (0, 7, (TypeParam) 3.5); // over full scale, and still passed through
    const auto input = copyOf (block);

    process (*processor, block);

    // The output must equal the input bit for bit, including the sample above full scale, and the
    // state must be unchanged.
    EXPECT_TRUE (identical (block, input));
    EXPECT_TRUE (audioState (*processor) == before);
}

// Level is observed through quiet programme that no stage reduces: the normal chain
// multiplies it by the drive, the Safe chain with Monitor by the Safe gain alone.
TEST (BlockProcessing, LevelSetsTheDriveAndSafeGains)
{
    struct Row
    {
        float level;
        double drive, safeGain, tolerance;
    };

    // Level 0 must give unity exactly, hence a tolerance of 0. At Level 1, the drive and the Safe
    // gain take the listed values.
    const Row rows[] = {
        { 0.0f, 1.0, 1.0, 0.0 },
        { 1.0f, 7.94328258, 1.99526233, 5e-9 },
    };

    // Returns output/input for each sample of one quiet block at amplitude 1e-3. Each call builds
    // its own processor, so the two modes never share state.
    const auto observedGain = [] (const Mode& mode, float level)
    {
        auto processor = makeProcessor();
        prepare (*processor);
        setMode (*processor, mode, level);
        auto quiet = SignalSource::programme (sampleRate, 1.0e-3);
        auto block = quiet.next<double> (2, blockSize);
        const auto input = copyOf (block);

        process (*processor, block);

        std::vector<double> ratios;

        // Samples at or below 1e-5 in magnitude are skipped, since dividing by a near-zero input
        // would magnify rounding.
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (std::abs (input.getSample (channel, i)) > 1.0e-5)
                    ratios.push_back (block.getSample (channel, i) / input.getSample (channel, i));

        return ratios;
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.level);

        // ASSERT_NEAR ends the test at the first ratio out of tolerance.
        for (const auto drive : observedGain ({ "normal", false, false, false }, row.level))
            ASSERT_NEAR (drive, row.drive, row.tolerance);

        for (const auto safeGain : observedGain ({ "Safe+Monitor", false, true, true }, row.level))
            ASSERT_NEAR (safeGain, row.safeGain, row.tolerance);
    }
}

// Before any prepareToPlay the smoothing coefficients are 0, so the smoothed levels are
// each block's own peak and RMS, measured on the input scaled by the drive (or the Safe gain).
TEST (BlockProcessing, BlockLevelsBeforePrepareAreTheBlocksOwn)
{
    struct Row
    {
        const char* name;
        int numChannels;
        bool silentLeft, silentRight;
        float level;
        bool safe;
        double gain;
    };

    const Row rows[] = {
        { "stereo", 2, false, false, 0.0f, false, 1.0 },
        { "stereo, right channel silent", 2, false, true, 0.0f, false, 1.0 },
        { "stereo, left channel silent", 2, true, false, 0.0f, false, 1.0 },
        { "mono", 1, false, false, 0.0f, false, 1.0 },
        { "stereo at Level 1", 2, false, false, 1.0f, false, 7.94328258 },
        { "stereo at Level 1 with Safe", 2, false, false, 1.0f, true, 1.99526233 },
        { "mono at Level 1 with Safe", 1, false, false, 1.0f, true, 1.99526233 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Only the rate and buffer size are set, never prepareToPlay, so the coefficients stay 0.
        auto processor = makeProcessor ({ row.numChannels, row.numChannels });
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        setMode (*processor, { "", false, row.safe, false }, row.level);
        auto source = SignalSource::programme (sampleRate);

        // Two blocks at different scales show that each block's levels replace the previous ones
        // instead of gliding.
        for (const auto scale : { 0.5, 1.0 })
        {
            auto block = source.next<double> (row.numChannels, blockSize);
            block.applyGain (scale);

            if (row.silentLeft)
                block.clear (0, 0, blockSize);

            if (row.silentRight)
                block.clear (1, 0, blockSize);

            // The peak is the largest magnitude across all channels.
            const auto peak = block.getMagnitude (0, blockSize);
            // The RMS is the mean of the per-channel RMS levels, so a silent channel still counts
            // and halves it.
            const auto rms = row.numChannels == 1 ? block.getRMSLevel (0, 0, blockSize)
                                                  : (block.getRMSLevel (0, 0, blockSize) + block.getRMSLevel (1, 0, blockSize)) / 2;

            if (row.silentRight)
            {
                // Checks the averaging itself: with the right channel silent, the mean is the left
                // RMS divided by 2.
                ASSERT_EQ (rms, block.getRMSLevel (0, 0, blockSize) / 2);
            }

            process (*processor, block);

            const auto& floor = processor->getLoudnessFloor();

            // At unity gain the levels must equal the measured peak and RMS exactly. With a gain
            // applied, scaling rounds, so only the ratio is checked, to within 5e-9.
            if (row.gain == 1.0)
            {
                EXPECT_EQ (floor.getSmoothedPeak(), peak);
                EXPECT_EQ (floor.getSmoothedRms(), rms);
            }
            else
            {
                EXPECT_NEAR (floor.getSmoothedPeak() / peak, row.gain, 5e-9);
                EXPECT_NEAR (floor.getSmoothedRms() / rms, row.gain, 5e-9);
            }
        }
    }
}

// After prepareToPlay the levels glide towards each block's targets one sample at a time,
// and the floor is used while the RMS exceeds half the peak.
TEST (BlockProcessing, SmoothedLevelsGlideSampleBySample)
{
    auto processor = makeProcessor();
    prepare (*processor);
    const auto& floor = processor->getLoudnessFloor();
    // The per-sample coefficient exp(−1000/(48000·14)), raised to the power 512, is the share of
    // the old level that remains after one block.
    const auto decay = std::pow (std::exp (-1000.0 / (sampleRate * 14.0)), blockSize);

    // A ±0.5 square wave has a peak and an RMS of 0.5, so both levels glide towards the same
    // target.
    juce::AudioBuffer<double> square (2, blockSize);

    for (int i = 0; i < blockSize; ++i)
        for (int channel = 0; channel < 2; ++channel)
            square.setSample (channel, i, i % 2 == 0 ? 0.5 : -0.5);

    process (*processor, square);

    // Starting from 0, each level after one block is 0.5 − (0.5 − 0)·decay = 0.5·(1 − decay).
    const auto peakAfterSquare = 0.5 * (1.0 - decay);
    EXPECT_NEAR (floor.getSmoothedPeak(), peakAfterSquare, 1e-12);
    EXPECT_NEAR (floor.getSmoothedRms(), peakAfterSquare, 1e-12);
    EXPECT_GT (floor.getSmoothedRms(), 0.5 * floor.getSmoothedPeak()) << "the floor is in use";

    juce::AudioBuffer<double> click (2, blockSize);
    click.clear();
    click.setSample (0, 0, 1.0);
    // Channel 0's RMS is 1/√512 and channel 1's is 0, so their mean is 0.5/√512, about 0.022.
    const auto clickRms = 0.5 / std::sqrt ((double) blockSize);
    process (*processor, click);

    // Each level moves from its previous value towards its new target by the same decay: the peak
    // towards 1.0, the RMS towards clickRms.
    EXPECT_NEAR (floor.getSmoothedPeak(), 1.0 + (peakAfterSquare - 1.0) * decay, 1e-12);
    EXPECT_NEAR (floor.getSmoothedRms(), clickRms + (peakAfterSquare - clickRms) * decay, 1e-12);
    EXPECT_LT (floor.getSmoothedRms(), 0.5 * floor.getSmoothedPeak()) << "the floor is not in use";
}

// A mono channel is processed as a stereo pair of two identical channels would be: the
// engine sees channel 0 on both sides and writes it once. A surplus output is silenced.
TEST (BlockProcessing, MonoChannelIsProcessedAsAnIdenticalPair)
{
    // One input with one or two outputs. With two outputs, channel 1 of the block also carries
    // programme, which must come out silenced.
    for (const auto layout : { Layout { 1, 1 }, Layout { 1, 2 } })
    {
        for (const auto& mode : allModes)
        {
            SCOPED_TRACE (describe (layout) + ", " + mode.name);
            auto mono = makeProcessor (layout);
            auto reference = makeProcessor();
            prepare (*mono);
            prepare (*reference);
            setMode (*mono, mode, 0.6f);
            setMode (*reference, mode, 0.6f);
            auto source = SignalSource::programme (sampleRate);

            for (int blockIndex = 0; blockIndex < 8; ++blockIndex)
            {
                auto block = source.next<double> (layout.numOutputs, blockSize);
                // The reference receives channel 0 on both sides, which is the identical pair the
                // mono processor must match.
                juce::AudioBuffer<double> pair (2, blockSize);
                pair.copyFrom (0, 0, block, 0, 0, blockSize);
                pair.copyFrom (1, 0, block, 0, 0, blockSize);

                process (*mono, block);
                process (*reference, pair);

                // Channel 0 is compared bit for bit after each of the eight blocks, so a drift
                // shows in the block where it begins.
                ASSERT_EQ (std::memcmp (block.getReadPointer (0), pair.getReadPointer (0), sizeof (double) * blockSize), 0) << "block " << blockIndex;

                if (layout.numOutputs == 2)
                {
                    ASSERT_EQ (block.getMagnitude (1, 0, blockSize), 0.0) << "block " << blockIndex;
                }
            }

            // The crossover is designed for channel 0 only.
            EXPECT_EQ (Probe::state (mono->getEngine()).hpB0[1][0], 0.0);
            // The coefficients are indexed [channel][section], so this is channel 1's first
            // section: 0 for mono, designed for stereo.
            EXPECT_NE (Probe::state (reference->getEngine()).hpB0[1][0], 0.0);
        }
    }
}

TYPED_TEST (BlockPrecision, ZeroSampleBlockOnlyRedesignsTheCrossover)
{
    auto processor = makeProcessor();
    prepare (*processor);
    auto source = SignalSource::programme (sampleRate);
    // One block at 48 kHz designs the crossover for that rate before the re-prepare.
    setMode (*processor, chains[2], 0.7f);

    auto block = source.next<TypeParam> (2, blockSize);
    process (*processor, block);

    // The coefficients still follow 48 kHz; the empty block redesigns them for 44.1 kHz.
    prepare (*processor, 44100.0);
    // Snapshots taken after the re-prepare, which leaves the state untouched, so any change comes
    // from the empty block.
    const auto before = audioState (*processor);
    const auto engineBefore = processor->getEngine();
    juce::AudioBuffer<TypeParam> empty (2, 0);

    process (*processor, empty);

    const auto after = audioState (*processor);
    const auto& engine = Probe::state (processor->getEngine());

    // Every channel and both sections must hold the 44.1 kHz design. hpB2 is not checked here.
    for (int channel = 0; channel < 2; ++channel)
    {
        for (int section = 0; section < 2; ++section)
        {
            EXPECT_NEAR (engine.hpB0[channel][section], 0.994975383843, 1e-12);
            EXPECT_NEAR (engine.hpB1[channel][section], -1.98995076769, 1e-11);
            EXPECT_NEAR (engine.hpA1[channel][section], -1.98992552075, 1e-11);
            EXPECT_NEAR (engine.hpA2[channel][section], 0.989976014615, 1e-12);
        }
    }

    const std::initializer_list<std::string> coefficients { "hpB0", "hpB1", "hpB2", "hpA1", "hpA2" };
    // The empty block changed the engine. Yet with the five coefficient fields left out, its bits
    // equal the earlier copy, so only the coefficients moved. The smoothed levels must not move at
    // all.
    EXPECT_NE (before.engine, after.engine);
    EXPECT_EQ (engineBits (processor->getEngine(), coefficients), engineBits (engineBefore, coefficients));
    EXPECT_EQ (after.peakSmoothed, before.peakSmoothed);
    EXPECT_EQ (after.rmsSmoothed, before.rmsSmoothed);
}

TYPED_TEST (BlockPrecision, BufferWithoutChannelsIsLeftAlone)
{
    for (const auto layout : { Layout { 2, 2 }, Layout { 1, 1 }, Layout { 1, 2 } })
    {
        SCOPED_TRACE (describe (layout));
        auto processor = makeProcessor (layout);
        prepare (*processor);
        auto source = SignalSource::programme (sampleRate);
        *processor->parameters().levelParam = 0.5f;

        auto block = source.next<TypeParam> (layout.numOutputs, blockSize);
        process (*processor, block);
        const auto before = audioState (*processor);
        // Zero channels but 512 samples, tried in each layout, including the mono ones.
        juce::AudioBuffer<TypeParam> noChannels (0, blockSize);

        process (*processor, noChannels);

        // Neither the levels nor any engine field may change.
        EXPECT_TRUE (audioState (*processor) == before);
    }
}

// A host buffer flagged as cleared advances the engine exactly as explicit zeros would.
TEST (BlockProcessing, ClearedFloatBufferIsProcessedAsZeros)
{
    auto flagged = makeProcessor();
    auto explicitZeros = makeProcessor();
    auto source = SignalSource::programme (sampleRate);

    // Both processors get the same rate, mode and Level, then identical input for two blocks, so
    // their states agree before the cleared block.
    for (auto* processor : { flagged.get(), explicitZeros.get() })
    {
        prepare (*processor);
        setMode (*processor, chains[1], 0.9f);
    }

    for (int i = 0; i < 2; ++i)
    {
        auto block = source.next<float> (2, blockSize);
        auto same = copyOf (block);
        process (*flagged, block);
        process (*explicitZeros, same);
    }

    const auto before = audioState (*flagged);
    auto cleared = source.next<float> (2, blockSize);
    // clear() sets the buffer's cleared flag, and the assertion confirms it so the flagged path is
    // really taken.
    cleared.clear();
    ASSERT_TRUE (cleared.hasBeenCleared());
    // Zeros are written through the write pointers, so this buffer holds zeros without carrying
    // the flag.
    juce::AudioBuffer<float> zeros (2, blockSize);

    for (int channel = 0; channel < 2; ++channel)
        std::fill_n (zeros.getWritePointer (channel), blockSize, 0.0f);

    process (*flagged, cleared);
    process (*explicitZeros, zeros);

    // The state must move, so the flagged buffer was not skipped, and it must land exactly where
    // explicit zeros put the twin.
    EXPECT_FALSE (audioState (*flagged) == before) << "the engine did not advance";
    EXPECT_TRUE (audioState (*flagged) == audioState (*explicitZeros));
    // The flagged buffer's output must also read as zeros.
    EXPECT_TRUE (identical (copyOf (cleared), zeros));
}

TEST (BlockProcessing, FloatPathEqualsTheDoublePathNarrowed)
{
    // Includes a block larger than announced, which grows the conversion buffer.
    const int blockSizes[] = { blockSize, 100, 1, 0, 2 * blockSize, blockSize, 37 };

    for (const auto layout : { Layout { 2, 2 }, Layout { 1, 1 } })
    {
        for (const auto& mode : allModes)
        {
            SCOPED_TRACE (describe (layout) + ", " + mode.name);
            // The twins are prepared alike and fed the same samples, one as float and one widened
            // to double.
            auto single = makeProcessor (layout);
            auto twin = makeProcessor (layout);
            auto source = SignalSource::programme (sampleRate);

            for (auto* processor : { single.get(), twin.get() })
            {
                prepare (*processor);
                setMode (*processor, mode, 0.8f);
            }

            for (const auto size : blockSizes)
            {
                auto floatBlock = source.next<float> (layout.numOutputs, size);
                juce::AudioBuffer<double> doubleBlock;
                // Widening float to double is exact, so both processors see the same values.
                doubleBlock.makeCopyOf (floatBlock);

                process (*single, floatBlock);
                process (*twin, doubleBlock);

                juce::AudioBuffer<float> narrowed;
                narrowed.makeCopyOf (doubleBlock);
                // The float output must equal the double output narrowed, bit for bit, and the
                // states must stay equal after every size, including 0, 1 and 1024.
                ASSERT_TRUE (identical (floatBlock, narrowed)) << "block of " << size;
                ASSERT_TRUE (audioState (*single) == audioState (*twin)) << "block of " << size;
            }
        }
    }
}

// Samples the engine treats as 0 are measured as 0: a bad block leaves the processor
// exactly where silence would have, and the audio after it is processed as usual.
TEST (BlockProcessing, BadSamplesAreMeasuredAsSilence)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Row
    {
        const char* name;
        bool wholeBlock; // else the bad value replaces one sample of programme
        double values[3];
    };

    // Whole-block rows fill both channels with the three values in turn. The other rows put their
    // first value into a single sample.
    const Row rows[] = {
        { "NaN block", true, { nan, -nan, nan } },
        { "infinite block", true, { inf, -inf, inf } },
        { "block of 100000 and more", true, { 100000.0, -100000.0, 1.0e9 } },
        { "subnormal block", true, { 1.0e-310, -1.0e-310, 4.9e-324 } },
        { "one NaN in programme", false, { nan } },
        { "one infinity in programme", false, { -inf } },
        { "one 100000 in programme", false, { 100000.0 } },
    };

    for (const auto& row : rows)
    {
        for (const auto& mode : chains)
        {
            SCOPED_TRACE (std::string (row.name) + ", " + mode.name);
            auto withBadBlock = makeProcessor();
            auto withSilence = makeProcessor();

            for (auto* processor : { withBadBlock.get(), withSilence.get() })
            {
                prepare (*processor);
                setMode (*processor, mode, 0.7f);
            }

            auto source = SignalSource::programme (sampleRate);

            // Block 2 is the bad one. The five blocks after it show the processor carrying on as
            // its silent twin does.
            for (int blockIndex = 0; blockIndex < 8; ++blockIndex)
            {
                auto bad = source.next<double> (2, blockSize);
                auto clean = copyOf (bad);

                if (blockIndex == 2)
                {
                    if (row.wholeBlock)
                    {
                        clean.clear();

                        for (int channel = 0; channel < 2; ++channel)
                            for (int i = 0; i < blockSize; ++i)
                                bad.setSample (channel, i, row.values[(i + channel) % 3]);
                    }
                    else
                    {
                        // Sample 100 of channel 0 is replaced. The twin gets 0 there and keeps the
                        // rest of the programme.
                        bad.setSample (0, 100, row.values[0]);
                        clean.setSample (0, 100, 0.0);
                    }
                }

                process (*withBadBlock, bad);
                process (*withSilence, clean);

                // The outputs must match bit for bit, so the bad samples come out as the silenced
                // input does.
                ASSERT_TRUE (identical (bad, clean)) << "block " << blockIndex;
                ASSERT_TRUE (audioState (*withBadBlock) == audioState (*withSilence)) << "block " << blockIndex;
            }

            const auto& floor = withBadBlock->getLoudnessFloor();
            // After eight blocks the levels must be finite and positive, so the bad block left no
            // NaN or infinity behind and the programme is being measured again.
            EXPECT_TRUE (std::isfinite (floor.getSmoothedPeak()) && std::isfinite (floor.getSmoothedRms()));
            EXPECT_GT (floor.getSmoothedPeak(), 0.0);
        }
    }
}
