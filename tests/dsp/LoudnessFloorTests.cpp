// Tests of LoudnessFloor: how a block's peak and RMS levels are measured and scaled, how they
// are smoothed sample by sample, and the floor the ceiling gets from them.

#include <LoudnessFloor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double drive = 4.0, safeGain = 1.5;

LimiterEngine::Controls controls (bool safe)
{
    LimiterEngine::Controls c;
    c.drive = drive;
    c.safeGain = safeGain;
    c.safe = safe;
    return c;
}

/** Channels of a block, each a vector of samples. */
struct Block
{
    std::vector<std::vector<double>> channels;

    std::vector<const double*> pointers() const
    {
        std::vector<const double*> p;

        for (const auto& channel : channels)
            p.push_back (channel.data());

        return p;
    }

    int numSamples() const { return (int) channels.front().size(); }
};

/** The block's levels as the floor takes them: before any prepare the smoothing is off, so
    the first sample's smoothed levels are the block's own. */
std::pair<double, double> measuredLevels (const Block& block, bool mono, bool safe)
{
    LoudnessFloor floor;
    const auto pointers = block.pointers();
    floor.measureBlock (pointers.data(), (int) pointers.size(), block.numSamples(), mono, controls (safe));
    floor.next();
    return { floor.getSmoothedPeak(), floor.getSmoothedRms() };
}
} // namespace

TEST (LoudnessFloor, MeasuresPeakOverEveryChannelAndRmsAsTheMeanOfTheProcessedOnes)
{
    // Left RMS 0.5, right RMS 0.25; a third (surplus) channel counts for the peak only.
    const Block block { { { 0.5, -0.5, 0.5, -0.5 }, { 0.25, 0.25, -0.25, -0.25 }, { 0.0, 0.9, 0.0, 0.0 } } };

    struct Row
    {
        const char* what;
        bool mono, safe;
        double peak, rms;
    };

    // With Safe the levels are scaled by the safe gain, not by the drive that the Safe
    // ceiling's input carries as well: its floor lies lower by the ratio of the two (8.5 dB
    // here), so it lifts the measure only of samples that far below the block's peak.
    const Row rows[] = {
        { "stereo", false, false, 0.9 * drive, (0.25 * drive + 0.5 * drive) * 0.5 },
        { "mono", true, false, 0.9 * drive, 0.5 * drive },
        { "stereo with Safe", false, true, (0.9 * drive / drive) * safeGain, (((0.25 * drive + 0.5 * drive) * 0.5) / drive) * safeGain },
        { "mono with Safe", true, true, (0.9 * drive / drive) * safeGain, ((0.5 * drive) / drive) * safeGain },
    };

    for (const auto& row : rows)
    {
        const auto [peak, rms] = measuredLevels (block, row.mono, row.safe);
        EXPECT_EQ (peak, row.peak) << row.what;
        EXPECT_EQ (rms, row.rms) << row.what;
    }
}

TEST (LoudnessFloor, SamplesTheEngineTakesAsZeroAreMeasuredAsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    for (const double bad : { nan, inf, -inf, 100000.0, -1e9, 1e-310 })
    {
        const Block withBad { { { 0.5, bad, -0.5, 0.25 }, { bad, 0.1, 0.1, 0.1 } } };
        const Block withZero { { { 0.5, 0.0, -0.5, 0.25 }, { 0.0, 0.1, 0.1, 0.1 } } };

        EXPECT_EQ (measuredLevels (withBad, false, false), measuredLevels (withZero, false, false)) << bad;
    }

    // 99999 is processed, so it is measured.
    EXPECT_EQ (measuredLevels (Block { { { 99999.0 } } }, true, false).first, 99999.0 * drive);
}

TEST (LoudnessFloor, AnEmptyBlockMeasuresSilence)
{
    LoudnessFloor floor;
    const std::vector<double> none;
    const double* channels[] = { none.data(), none.data() };
    floor.measureBlock (channels, 2, 0, false, controls (false));
    floor.next();

    EXPECT_EQ (floor.getSmoothedPeak(), 0.0);
    EXPECT_EQ (floor.getSmoothedRms(), 0.0);
}

TEST (LoudnessFloor, LevelsGlideWithTheFourteenMillisecondCoefficient)
{
    const std::pair<double, double> rows[] = { { 44100.0, 0.998381615502 }, { 48000.0, 0.998513011427 }, { 96000.0, 0.999256229116 } };

    for (const auto& [sampleRate, coefficient] : rows)
    {
        LoudnessFloor floor;
        floor.prepare (sampleRate);
        const Block square { { { 0.5, -0.5 }, { 0.5, -0.5 } } };
        const auto pointers = square.pointers();
        floor.measureBlock (pointers.data(), 2, 2, false, controls (false));

        // From 0 towards the block's levels, one step per sample.
        floor.next();
        EXPECT_NEAR (floor.getSmoothedPeak(), (1.0 - coefficient) * 0.5 * drive, 2e-12) << sampleRate; // the coefficient to 12 decimals
        EXPECT_EQ (floor.getSmoothedRms(), floor.getSmoothedPeak()) << sampleRate;

        const auto afterOne = floor.getSmoothedPeak();
        floor.next();
        EXPECT_EQ (floor.getSmoothedPeak(), (1.0 - LimiterEngine::timeCoef (14.0, sampleRate)) * (0.5 * drive) + LimiterEngine::timeCoef (14.0, sampleRate) * afterOne);
    }
}

TEST (LoudnessFloor, FloorIsTheSmoothedPeakUsedWhileTheRmsExceedsHalfOfIt)
{
    struct Row
    {
        const char* what;
        std::vector<double> samples;
        bool used;
    };

    // Before any prepare the smoothed levels are the block's own: RMS against half the peak.
    const Row rows[] = {
        { "square wave: RMS equals the peak", { 0.5, -0.5, 0.5, -0.5 }, true },
        { "one click in four: RMS exactly half the peak", { 1.0, 0.0, 0.0, 0.0 }, false },
        { "one click in sixteen: RMS a quarter of the peak", { 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 }, false },
        { "three samples in four: RMS above half the peak", { 1.0, 1.0, 1.0, 0.0 }, true },
        { "silence", { 0.0, 0.0 }, false },
    };

    for (const auto& row : rows)
    {
        LoudnessFloor floor;
        const Block block { { row.samples } };
        const auto pointers = block.pointers();
        floor.measureBlock (pointers.data(), 1, block.numSamples(), true, controls (false));
        const auto given = floor.next();

        EXPECT_EQ (given.peakFloor, floor.getSmoothedPeak()) << row.what;
        EXPECT_EQ (given.useFloor, row.used) << row.what;
    }
}
