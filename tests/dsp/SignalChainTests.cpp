// Tests of LimiterEngine's 50 Hz crossover, its waveshaper and the four chains of processSample.

#include <LimiterEngineProbe.h>
#include <TestSignals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace kelvra::test;

namespace
{
constexpr double sampleRate = 48000.0;
// Converts decibels to gain as exp(dB / 20 × ln10Single), as the two Level 1 gains below show: 18
// dB gives about 7.94 and 6 dB about 1.995.
constexpr double ln10Single = 2.3025851249694824;

// Picks one of the four processSample chains by its turbo and safe flags; name only labels failure
// messages.
struct Chain
{
    const char* name;
    bool turbo;
    bool safe;
};

// The order is relied on by index: chains[0] normal, chains[1] Safe, chains[2] Turbo, chains[3]
// Turbo + Safe, as in ChainState's cases and the Turbo-only tests.
constexpr Chain chains[] = {
    { "normal", false, false },
    { "Safe", false, true },
    { "Turbo", true, false },
    { "Turbo + Safe", true, true },
};

/** Gains of Level 1 as block processing computes them: +18 dB drive, +6 dB safe gain. */
const double driveAtLevelOne = std::exp (((1.0 * 18.0) / 20.0) * ln10Single);
const double safeGainAtLevelOne = std::exp (((1.0 * 6.0) / 20.0) * ln10Single);

struct Frame
{
    double left = 0.0, right = 0.0;
};

// Builds Controls for one chain with drive 2.0 and safe gain 1.4 unless given, and Monitor off by
// default.
LimiterEngine::Controls controlsFor (const Chain& chain, bool monitor = false, double drive = 2.0, double safeGain = 1.4)
{
    LimiterEngine::Controls controls;
    controls.drive = drive;
    controls.safeGain = safeGain;
    controls.turbo = chain.turbo;
    controls.safe = chain.safe;
    controls.monitor = monitor;
    return controls;
}

/** One processSample call without the ceiling's floor. */
Frame process (LimiterEngine& e, double inL, double inR, const Chain& chain, bool monitor = false, double drive = 2.0, double safeGain = 1.4)
{
    Frame out;
    e.processSample (inL, inR, out.left, out.right, controlsFor (chain, monitor, drive, safeGain), {});
    return out;
}

/** A stereo engine with its crossover designed and some history in every chain. */
LimiterEngine warmedEngine()
{
    // A stereo startBlock designs both channels' crossover sections, so the Turbo chain below can
    // run on the right channel as well.
    LimiterEngine e;
    e.startBlock (sampleRate, false);

    // 200 samples through each chain in turn, so every chain's stages, ceilings and crossover
    // memories leave their initial values; two calls build identical engines, which the bad-input
    // tests compare field by field.
    for (const auto& chain : chains)
        for (int n = 0; n < 200; ++n)
            process (e, signals::partials (0, n, sampleRate, 1.3), signals::partials (1, n, sampleRate, 1.3), chain);

    return e;
}

double sine (double frequency, int n, double amplitude)
{
    // n is the sample index, so the phase advances by 2π × frequency / 48000 per sample.
    return amplitude * std::sin (6.283185307179586 * frequency * n / sampleRate);
}

/** Values of one stage's whole state: detector, curve memory, keys and coefficients. */
std::vector<double> stageState (const LimiterEngine& e, int s)
{
    // Eleven values for stage s: each channel's smoothed level, held value and last curve value,
    // then the attack and release times the coefficients were computed for, the two coefficients
    // and their sample-rate key.
    return { Probe::state (e).stageSmoothed[0][s], Probe::state (e).stageSmoothed[1][s], Probe::state (e).stageHeld[0][s], Probe::state (e).stageHeld[1][s], Probe::state (e).stageLastCurve[0][s], Probe::state (e).stageLastCurve[1][s], Probe::state (e).stageAttackMsKey[s], Probe::state (e).stageReleaseMsKey[s], Probe::state (e).stageAttackCoef[s], Probe::state (e).stageReleaseCoef[s], Probe::state (e).stageSampleRateKey[s] };
}

std::vector<double> ceilingCache (const LimiterEngine& e, int i)
{
    // Only the cached keys and coefficients of ceiling i, no detector values: index 0 is the final
    // ceiling of the Turbo chains and index 1 the ceiling of the other two, as the ChainState
    // groups name them.
    return { Probe::state (e).ceilingAttackMsKey[i], Probe::state (e).ceilingReleaseMsKey[i], Probe::state (e).ceilingAttackCoef[i], Probe::state (e).ceilingReleaseCoef[i], Probe::state (e).ceilingSampleRateKey[i] };
}

std::vector<double> crossoverMemories (const LimiterEngine& e)
{
    // Flattens x1, x2, y1, y2 of both channels and both sections, 4 × 2 × 2 = 16 values, the count
    // MemoriesNeverHoldSubnormals compares against.
    std::vector<double> v;

    for (const auto* memory : { &Probe::state (e).hpX1, &Probe::state (e).hpX2, &Probe::state (e).hpY1, &Probe::state (e).hpY2 })
        for (const auto& channel : *memory)
            v.insert (v.end(), std::begin (channel), std::end (channel));

    return v;
}
} // namespace

//==============================================================================
TEST (Crossover, CoefficientsAt44100HzAnd50Hz)
{
    // Every section of both channels carries the same five coefficients, which
    // FilterSampleFollowsTheDirectFormOneSteps relies on when it uses one set for both sections.
    LimiterEngine engine;
    engine.startBlock (44100.0, false);

    for (int channel = 0; channel < 2; ++channel)
        for (int section = 0; section < 2; ++section)
        {
            EXPECT_NEAR (Probe::state (engine).hpB0[channel][section], 0.994975383843, 1e-12);
            // b1 is -2 × b0 (-2 × 0.994975383843 = -1.989950767686) and b2 equals b0; the values
            // near 2 carry only 11 decimals, so their tolerance is 1e-11.
            EXPECT_NEAR (Probe::state (engine).hpB1[channel][section], -1.98995076769, 1e-11);
            EXPECT_NEAR (Probe::state (engine).hpB2[channel][section], 0.994975383843, 1e-12);
            EXPECT_NEAR (Probe::state (engine).hpA1[channel][section], -1.98992552075, 1e-11);
            EXPECT_NEAR (Probe::state (engine).hpA2[channel][section], 0.989976014615, 1e-12);
        }
}

TEST (Crossover, MonoLeavesTheRightCoefficientsAndNothingTouchesTheMemories)
{
    // Right-channel coefficients are set to 9.0 so a mono startBlock that left them alone can be
    // told from one that redesigned them.
    LimiterEngine engine;

    for (auto* coefficients : { &Probe::state (engine).hpB0, &Probe::state (engine).hpB1, &Probe::state (engine).hpB2, &Probe::state (engine).hpA1, &Probe::state (engine).hpA2 })
        (*coefficients)[1][0] = (*coefficients)[1][1] = 9.0;

    // Four scattered memories get 0.25 so that any clearing by startBlock, mono or stereo, shows
    // in the snapshot comparison at the end.
    Probe::state (engine).hpX1[0][0] = Probe::state (engine).hpX2[1][1] = Probe::state (engine).hpY1[0][1] = Probe::state (engine).hpY2[1][0] = 0.25;
    const auto memories = crossoverMemories (engine);

    // A mono startBlock designs the left channel only; the right sections keep whatever they held,
    // here the 9.0 marks.
    engine.startBlock (44100.0, true);
    EXPECT_NEAR (Probe::state (engine).hpA1[0][0], -1.98992552075, 1e-11);
    EXPECT_NEAR (Probe::state (engine).hpA1[0][1], -1.98992552075, 1e-11);

    for (auto* coefficients : { &Probe::state (engine).hpB0, &Probe::state (engine).hpB1, &Probe::state (engine).hpB2, &Probe::state (engine).hpA1, &Probe::state (engine).hpA2 })
    {
        EXPECT_EQ ((*coefficients)[1][0], 9.0);
        EXPECT_EQ ((*coefficients)[1][1], 9.0);
    }

    // A stereo startBlock then redesigns the right channel too, and neither call has touched a
    // memory.
    engine.startBlock (44100.0, false);
    EXPECT_NEAR (Probe::state (engine).hpB0[1][0], 0.994975383843, 1e-12);
    EXPECT_NEAR (Probe::state (engine).hpA2[1][1], 0.989976014615, 1e-12);
    EXPECT_EQ (crossoverMemories (engine), memories);
}

TEST (Crossover, TwoSectionsFormAFourthOrderLinkwitzRileyHighPass)
{
    // |H| = r^4 / (1 + r^4) with r = f / 50 Hz: -6 dB at the cutoff.
    for (const double frequency : { 10.0, 50.0, 200.0, 1000.0 })
    {
        // Probe::filterSample takes the section, then the channel: section 0 of the right channel
        // feeds section 1.
        LimiterEngine engine;
        engine.startBlock (sampleRate, false);

        // At 48000 Hz, 72000 samples is 1.5 s for the start-up transient to die away; 24000
        // samples holds 5 periods of 10 Hz and a whole number of every other frequency, so the
        // mean square is exact.
        const int settle = 72000, measure = 24000; // 1.5 s, then 0.5 s: whole periods of every frequency
        double sumOfSquares = 0.0;

        for (int n = 0; n < settle + measure; ++n)
        {
            const double y = Probe::filterSample (engine, 1, 1, Probe::filterSample (engine, 0, 1, sine (frequency, n, 1.0)));

            if (n >= settle)
                sumOfSquares += y * y;
        }

        const double r4 = std::pow (frequency / 50.0, 4.0);
        // A sine of amplitude A has mean square A²/2, so sqrt(2 × mean square) is the output
        // amplitude; at 50 Hz r4 = 1 gives 0.5, and at 10 Hz r4 = 0.0016 gives about 0.0016.
        EXPECT_NEAR (std::sqrt (2.0 * sumOfSquares / measure), r4 / (1.0 + r4), 2e-4) << frequency << " Hz";
    }
}

TEST (Crossover, NonNormalInputsNeverReachTheMemories)
{
    // Twin engines with the same 40 Hz history: after each bad sample into a and a zero into b, a
    // must match b in output and in every field.
    LimiterEngine a, b;
    a.startBlock (sampleRate, false);
    b.startBlock (sampleRate, false);

    for (int n = 0; n < 100; ++n)
    {
        Probe::filterSample (a, 0, 0, sine (40.0, n, 0.5));
        Probe::filterSample (b, 0, 0, sine (40.0, n, 0.5));
    }

    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e-310 })
    {
        // NaN, infinity and the subnormal 1e-310 all act as a zero input; the stored x1 of section
        // 0 on the left is then exactly 0.
        EXPECT_EQ (Probe::filterSample (a, 0, 0, bad), Probe::filterSample (b, 0, 0, 0.0));
        EXPECT_EQ (Probe::state (a).hpX1[0][0], 0.0);
        EXPECT_TRUE (differingFields (a, b).empty());
    }
}

TEST (Crossover, FilterSampleFollowsTheDirectFormOneSteps)
{
    LimiterEngine engine;
    engine.startBlock (44100.0, false);

    // Naive reference: x1, x2, y1, y2 per section, y = x b0 + x1 b1 + b2 x2 - y1 a1 - a2 y2 from left to right.
    double x1[2]{}, x2[2]{}, y1[2]{}, y2[2]{};
    // Keeps normal numbers and maps zero, subnormals, infinities and NaN to 0, the flushing the
    // engine is expected to apply to inputs and outputs.
    const auto flush = [] (double v)
    { return std::isnormal (v) ? v : 0.0; };
    // The right channel's section 0 coefficients serve both sections, which holds only because the
    // design gives every section the same set.
    const double b0 = Probe::state (engine).hpB0[1][0], b1 = Probe::state (engine).hpB1[1][0], b2 = Probe::state (engine).hpB2[1][0], a1 = Probe::state (engine).hpA1[1][0], a2 = Probe::state (engine).hpA2[1][0];

    for (int n = 0; n < 3000; ++n)
    {
        // A NaN at n = 17, 517, 1017 and so on checks that the flush happens before the sample
        // enters the sums and memories.
        double x = n % 500 == 17 ? std::numeric_limits<double>::quiet_NaN() : signals::partials (1, n, 44100.0, 0.9);
        double expected = 0.0;

        for (int section = 0; section < 2; ++section)
        {
            x = flush (x);
            // Operands in the engine's order and grouping, so the result can be compared bit for
            // bit rather than within a tolerance.
            double y = x * b0 + x1[section] * b1 + b2 * x2[section] - y1[section] * a1 - a2 * y2[section];
            y = flush (y);
            x2[section] = x1[section];
            y2[section] = y1[section];
            x1[section] = x;
            y1[section] = y;
            // The section's output is the next section's input; after section 1 it is the value
            // the engine must return.
            x = expected = y;
        }

        // The input is built again because x was overwritten by the section loop.
        const double input = n % 500 == 17 ? std::numeric_limits<double>::quiet_NaN() : signals::partials (1, n, 44100.0, 0.9);
        ASSERT_EQ (bitsOf (Probe::filterSample (engine, 1, 1, Probe::filterSample (engine, 0, 1, input))), bitsOf (expected)) << n;
    }
}

TEST (Crossover, MemoriesNeverHoldSubnormals)
{
    LimiterEngine engine;
    engine.startBlock (sampleRate, false);
    // 1e-300 is still normal, but the decaying recursion driven by zeros would pass through the
    // subnormal range if the memories were not flushed.
    Probe::filterSample (engine, 0, 0, 1e-300);

    for (int n = 0; n < 100000; ++n)
    {
        // Zeros through both sections of the left channel only; the right memories stay at their
        // initial values.
        Probe::filterSample (engine, 1, 0, Probe::filterSample (engine, 0, 0, 0.0));

        for (const auto* memory : { &Probe::state (engine).hpX1, &Probe::state (engine).hpX2, &Probe::state (engine).hpY1, &Probe::state (engine).hpY2 })
            for (const double v : (*memory)[0])
                ASSERT_TRUE (v == 0.0 || std::isnormal (v)) << n;
    }

    // After 100000 zero samples every one of the 16 memories must be exactly 0, not a tiny
    // leftover.
    EXPECT_EQ (crossoverMemories (engine), std::vector<double> (16, 0.0));
}

TEST (Saturate, Values)
{
    struct Case
    {
        double input;
        double output;
        double tolerance;
    };

    // Zero tolerance marks exact results: inputs of magnitude up to 0.01 pass unchanged and ±1
    // maps to exactly ±2; the curve is odd, as the ±0.01 and ±1 pairs show.
    const Case cases[] = {
        { 0.0, 0.0, 0.0 },
        { 0.01, 0.01, 0.0 }, // not above 0.01: unchanged
        { -0.01, -0.01, 0.0 },
        { std::nextafter (0.01, 1.0), 0.0140, 5e-5 }, // the jump just above 0.01
        { 0.011, 0.015463, 5e-7 },
        { -0.02, -0.029146, 5e-7 },
        { 0.5, 0.93528, 5e-6 },
        { 1.0, 2.0, 0.0 },
        { -1.0, -2.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        if (c.tolerance == 0.0)
            EXPECT_EQ (LimiterEngine::saturate (c.input), c.output) << c.input;
        else
            EXPECT_NEAR (LimiterEngine::saturate (c.input), c.output, c.tolerance) << c.input;
    }
}

//==============================================================================
TEST (SignalChains, FollowTheStageTableAndTheCeilingCalls)
{
    // Reference: the chains written out stage by stage with their settings, on a twin engine.
    const double drive = 3.1, safeGain = 1.7, fastAttack = 0.01, fastRelease = 0.2;

    // A row is one stage call: which stage, the gain applied to its input, then threshold, ratio,
    // attack, release and knee.
    struct Row
    {
        int stage;
        double inputGain, threshold, ratio, attack, release, knee;
    };

    // Row 0 is unused so the indices read as the stage table: rows 1 and 2 follow the ceiling in
    // the normal chain, row 3 in the Safe chain, and rows 4 to 6 make up the Turbo chains.
    const Row rows[] = {
        {},
        { 0, 1.0, -0.15, 100.0, 0.1, 0.1, 0.5 },
        { 1, 1.0, -0.15, 49.5, 0.001, 0.1, 0.5 },
        { 0, safeGain, -0.15, 100.0, 0.001, 3.3, 1.0 },
        { 0, drive, 1.5, 100.0, fastAttack, 3500.0, 1.0 },
        { 1, 1.0, -0.1, 3.0, 5.0, 15.0, 1.0 },
        { 2, 1.0, -0.3, 20.0, fastAttack, 0.1, 1.0 },
    };

    LimiterEngine engine, reference;
    engine.startBlock (sampleRate, false);
    reference.startBlock (sampleRate, false);

    const auto stage = [&] (int row, double l, double r, double& oL, double& oR)
    {
        const Row& x = rows[row];
        // The reference engine runs the same stage code, so its fields can be compared with the
        // tested engine's afterwards.
        Probe::processStage (reference, x.stage, l, r, oL, oR, sampleRate, x.inputGain, { x.threshold, x.ratio, x.attack, x.release, x.knee }, false);
    };

    const auto referenceChain = [&] (double xL, double xR, const Chain& chain, LimiterEngine::Floor floor) -> Frame
    {
        Frame r;

        if (! chain.turbo)
        {
            double cL = 0.0, cR = 0.0;
            // The ceiling works on the driven input with a 15 ms attack and a release of 3500 ms
            // with Safe, 0.2 ms without, and only these two chains take the floor.
            Probe::processCeiling (reference, xL * drive, xR * drive, cL, cR, sampleRate, { 15.0, chain.safe ? 3500.0 : fastRelease }, false, floor);

            if (chain.safe)
            {
                stage (3, cL, cR, r.left, r.right);
            }
            else
            {
                double sL = 0.0, sR = 0.0;
                stage (1, cL, cR, sL, sR);
                stage (2, sL, sR, r.left, r.right);
            }

            return r;
        }

        // Without Safe the Turbo chain starts from the plainly driven input; with Safe, row 4
        // replaces it with stage 0 applying the drive as its input gain.
        double pL = xL * drive, pR = xR * drive;

        if (chain.safe)
            stage (4, xL, xR, pL, pR);

        const double hpL = Probe::filterSample (reference, 1, 0, Probe::filterSample (reference, 0, 0, pL));
        const double hpR = Probe::filterSample (reference, 1, 1, Probe::filterSample (reference, 0, 1, pR));
        double s1L = 0.0, s1R = 0.0;
        // Stage 1 gets the left channel's low band on both sides, so the right output carries the
        // left low band, as BandSplit checks.
        stage (5, pL - hpL, pL - hpL, s1L, s1R);

        // In Turbo + Safe the saturated signal is scaled by 0.7 before stage 2.
        const double scale = chain.safe ? 0.7 : 1.0;
        double s2L = 0.0, s2R = 0.0;
        stage (6, LimiterEngine::saturate (s1L + hpL) * scale, LimiterEngine::saturate (s1R + hpR) * scale, s2L, s2R);
        // The Turbo chains end in the final ceiling with 0.001 ms attack and 0.1 ms release, and
        // take no floor.
        Probe::processFinalCeiling (reference, s2L, s2R, r.left, r.right, sampleRate, { 0.001, 0.1 }, false);
        return r;
    };

    // Switch chains every 150 samples: no switch may reset anything.
    const int order[] = { 0, 2, 1, 3, 0, 1, 2, 3, 2, 0 };
    int n = 0;

    for (const int c : order)
        for (int i = 0; i < 150; ++i, ++n)
        {
            const double xL = signals::partials (0, n, sampleRate, 1.2), xR = signals::partials (1, n, sampleRate, 0.9);
            // peakFloor rises from 0.5 to 0.799 over each 300 samples and useFloor flips every 40,
            // e.g. n = 45 gives 0.545 and false.
            const LimiterEngine::Floor floor { 0.5 + 0.001 * (n % 300), (n / 40) % 2 == 0 };

            Frame out;
            engine.processSample (xL, xR, out.left, out.right, controlsFor (chains[c], false, drive, safeGain), floor);
            const Frame expected = referenceChain (xL, xR, chains[c], floor);

            ASSERT_EQ (bitsOf (out.left), bitsOf (expected.left)) << chains[c].name << " sample " << n;
            ASSERT_EQ (bitsOf (out.right), bitsOf (expected.right)) << chains[c].name << " sample " << n;
        }

    // Same outputs alone would not show that the tested engine updates no extra state; the field
    // comparison does.
    EXPECT_TRUE (differingFields (engine, reference).empty());
}

TEST (SignalChains, BadInputsGiveTheOutputOfAZeroInput)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    for (const auto& chain : chains)
    {
        // Beyond NaN, infinities and subnormals, magnitudes of 100000 and above are also taken as
        // zero; both signs are checked.
        for (const double bad : { nan, inf, -inf, 1e-310, -1e-310, 100000.0, -100000.0, 1e300 })
        {
            // With bothChannels false only the left input is bad and the right one is a normal
            // sample.
            for (const bool bothChannels : { true, false })
            {
                LimiterEngine a = warmedEngine(), b = warmedEngine();
                const double right = signals::partials (1, 7, sampleRate, 0.8);
                const Frame outA = process (a, bad, bothChannels ? bad : right, chain);
                const Frame outB = process (b, 0.0, bothChannels ? 0.0 : right, chain);

                EXPECT_EQ (bitsOf (outA.left), bitsOf (outB.left)) << chain.name << " " << bad;
                EXPECT_EQ (bitsOf (outA.right), bitsOf (outB.right)) << chain.name << " " << bad;
                EXPECT_TRUE (differingFields (a, b).empty()) << chain.name << " " << bad;

                // Twenty later samples must stay finite, so no bad value was stored where it could
                // resurface.
                for (int n = 0; n < 20; ++n)
                {
                    const Frame next = process (a, signals::partials (0, n, sampleRate, 1.0), signals::partials (1, n, sampleRate, 1.0), chain);
                    EXPECT_TRUE (std::isfinite (next.left) && std::isfinite (next.right)) << chain.name;
                }
            }
        }

        // Just below the limit the sample is processed.
        LimiterEngine a = warmedEngine(), b = warmedEngine();
        // 99999 is processed, so the cut-off lies between 99999 and 100000.
        const Frame large = process (a, 99999.0, 99999.0, chain);
        const Frame zero = process (b, 0.0, 0.0, chain);
        EXPECT_NE (large.left, zero.left) << chain.name;
        EXPECT_TRUE (std::isfinite (large.left) && std::isfinite (large.right)) << chain.name;
    }
}

TEST (SignalChains, MonoWritesTheLeftChainsValueOnce)
{
    for (const auto& chain : chains)
    {
        for (const bool monitor : { false, true })
        {
            // Three mono engines and one stereo one: aliased input and output addresses, separate
            // outputs, aliased without Monitor, and a stereo engine fed identical channels.
            LimiterEngine oneAddress, twoAddresses, plain, stereo;

            for (auto* e : { &oneAddress, &twoAddresses, &plain })
                e->startBlock (sampleRate, true);

            stereo.startBlock (sampleRate, false);

            for (int n = 0; n < 500; ++n)
            {
                const double x = signals::partials (0, n, sampleRate, 1.4);
                const double drive = 2.5, safeGain = 1.5;

                // As the processor calls it: the left input twice and one address for both outputs.
                double sample = x;
                oneAddress.processSample (sample, sample, sample, sample, controlsFor (chain, monitor, drive, safeGain), {});

                // 777 makes visible whether the right output is written at all.
                double left = 0.0, right = 777.0;
                twoAddresses.processSample (x, x, left, right, controlsFor (chain, monitor, drive, safeGain), {});

                double plainOut = x;
                plain.processSample (plainOut, plainOut, plainOut, plainOut, controlsFor (chain, false, drive, safeGain), {});

                // A stereo pair of identical channels runs the same left chain.
                double stereoL = 0.0, stereoR = 0.0;
                stereo.processSample (x, x, stereoL, stereoR, controlsFor (chain, false, drive, safeGain), {});

                ASSERT_EQ (bitsOf (sample), bitsOf (left)) << chain.name;
                ASSERT_EQ (right, 0.0) << chain.name << ": the right output is zeroed before the left one is written";
                ASSERT_EQ (bitsOf (plainOut), bitsOf (stereoL)) << chain.name;
                // With Monitor the aliased result must be the plain one divided by the drive
                // exactly once, although the same variable is both input and output.
                ASSERT_EQ (bitsOf (sample), bitsOf (monitor ? plainOut / drive : plainOut)) << chain.name << ": divided once";
            }

            // The right-channel detectors of every stage and of the ceiling stay at 0 in mono, so
            // only the left chain runs.
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ (Probe::state (oneAddress).stageSmoothed[1][s], 0.0);

            EXPECT_EQ (Probe::state (oneAddress).ceilingSmoothed[1], 0.0);
        }
    }
}

TEST (SignalChains, MonoTurboAdvancesTheRightCrossoverWithItsKeptCoefficients)
{
    // In mono the right sections keep the coefficients of the last stereo design and run on
    // the left input; their result is discarded, but their memories are where a later
    // stereo block resumes.
    LimiterEngine mono, reference;
    // A stereo startBlock first, so the right sections hold designed coefficients that the mono
    // call then keeps.
    mono.startBlock (sampleRate, false);
    mono.startBlock (sampleRate, true);
    reference.startBlock (sampleRate, false);

    for (int n = 0; n < 100; ++n)
    {
        const double sample = signals::partials (0, n, sampleRate, 0.8);
        double out = sample;
        mono.processSample (sample, sample, out, out, controlsFor (chains[2]), {});
        // The reference runs the same two right-channel sections on the left sample times the
        // default drive of 2.0, the Turbo chain's input to the crossover.
        Probe::filterSample (reference, 1, 1, Probe::filterSample (reference, 0, 1, sample * 2.0));
    }

    for (int section = 0; section < 2; ++section)
    {
        EXPECT_EQ (Probe::state (mono).hpX1[1][section], Probe::state (reference).hpX1[1][section]);
        EXPECT_EQ (Probe::state (mono).hpX2[1][section], Probe::state (reference).hpX2[1][section]);
        EXPECT_EQ (Probe::state (mono).hpY1[1][section], Probe::state (reference).hpY1[1][section]);
        EXPECT_EQ (Probe::state (mono).hpY2[1][section], Probe::state (reference).hpY2[1][section]);
    }

    // A nonzero y1 of section 1 shows the right memories really advanced, so the equalities above
    // are not between untouched zeros.
    EXPECT_NE (Probe::state (mono).hpY1[1][1], 0.0);
}

TEST (SignalChains, MonitorDividesOnlyTheDrive)
{
    // Level 1: 18 dB of drive and, in the Safe chains, 6 dB of safe gain; only the drive comes out.
    for (const auto& chain : chains)
    {
        // Level 1 gains, so the division by a drive of about 7.94 is checked at the value block
        // processing uses.
        LimiterEngine monitored = warmedEngine(), plain = warmedEngine();

        for (int n = 0; n < 500; ++n)
        {
            const double xL = signals::partials (0, n, sampleRate, 0.5), xR = signals::partials (1, n, sampleRate, 0.4);
            const Frame m = process (monitored, xL, xR, chain, true, driveAtLevelOne, safeGainAtLevelOne);
            const Frame p = process (plain, xL, xR, chain, false, driveAtLevelOne, safeGainAtLevelOne);

            // Exact equality: Monitor must divide the finished output by the drive alone, leaving
            // the safe gain in the Safe chains.
            ASSERT_EQ (bitsOf (m.left), bitsOf (p.left / driveAtLevelOne)) << chain.name;
            ASSERT_EQ (bitsOf (m.right), bitsOf (p.right / driveAtLevelOne)) << chain.name;
        }

        // Monitor alters only what is written out; detectors, memories and cached coefficients
        // match the plain engine's.
        EXPECT_TRUE (differingFields (monitored, plain).empty()) << chain.name << ": Monitor changes no state";
    }
}

//==============================================================================
TEST (TurboChain, BandSplit)
{
    // A frequency of 0 leaves that channel silent; the others sit well below or above the 50 Hz
    // crossover.
    struct Case
    {
        const char* what;
        double leftFrequency, rightFrequency; // 0: silent channel
    };

    const Case cases[] = {
        { "right only, below the crossover", 0.0, 10.0 },
        { "right only, above the crossover", 0.0, 2000.0 },
        { "left only, below the crossover", 10.0, 0.0 },
        { "left only, above the crossover", 5000.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        LimiterEngine engine;
        engine.startBlock (sampleRate, false);

        // Half a second to settle and half a second measured at amplitude 0.25, with drive and
        // safe gain of 1.0 so the chain's gain alone sets the levels.
        const int settle = 24000, measure = 24000;
        double peakL = 0.0, peakR = 0.0, differenceEnergy = 0.0, rightEnergy = 0.0;
        bool leftAlwaysZero = true;

        for (int n = 0; n < settle + measure; ++n)
        {
            const double inL = c.leftFrequency > 0.0 ? sine (c.leftFrequency, n, 0.25) : 0.0;
            const double inR = c.rightFrequency > 0.0 ? sine (c.rightFrequency, n, 0.25) : 0.0;
            // chains[2] is Turbo without Safe.
            const Frame out = process (engine, inL, inR, chains[2], false, 1.0, 1.0);

            // Checked from the very first sample, not only after settling.
            leftAlwaysZero = leftAlwaysZero && out.left == 0.0;

            if (n >= settle)
            {
                peakL = std::max (peakL, std::fabs (out.left));
                peakR = std::max (peakR, std::fabs (out.right));
                differenceEnergy += (out.left - out.right) * (out.left - out.right);
                rightEnergy += out.right * out.right;
            }
        }

        // The left input is silent, so the left low band that both outputs share is zero.
        if (c.leftFrequency == 0.0)
        {
            // The right channel keeps only its own high band; nothing reaches the left output.
            EXPECT_TRUE (leftAlwaysZero) << c.what;

            if (c.rightFrequency < 50.0)
                EXPECT_LT (peakR, 0.002) << c.what;
            else
                EXPECT_GT (peakR, 0.3) << c.what;
        }
        else if (c.leftFrequency < 50.0)
        {
            // The left low band reaches both outputs, and the right output carries nothing else
            // (the left output differs only by its own tiny high band, at least 40 dB down).
            EXPECT_GT (peakR, 0.3) << c.what;
            // Energy ratio 1e-4 is the 40 dB that the comment above allows for the left output's
            // own high band.
            EXPECT_LT (differenceEnergy, 1e-4 * rightEnergy) << c.what;
        }
        else
        {
            // The left high band stays left; the right output holds only the complement's residue.
            EXPECT_GT (peakL, 0.3) << c.what;
            // With a 5 kHz left input, the low band sent to the right output is only the small
            // part the high-pass lets through incompletely.
            EXPECT_LT (peakR, 0.03) << c.what;
        }
    }
}

TEST (TurboChain, CrossoverResumesFromItsMemories)
{
    // The memories advance only on Turbo samples: a stretch of another chain in between changes nothing.
    LimiterEngine interrupted, continuous;
    // Both engines run the same Turbo samples; only interrupted gets 300 samples of the normal and
    // Safe chains in between.
    interrupted.startBlock (sampleRate, false);
    continuous.startBlock (sampleRate, false);

    int n = 0;

    for (int i = 0; i < 300; ++i, ++n)
    {
        process (interrupted, signals::partials (0, n, sampleRate, 0.7), signals::partials (1, n, sampleRate, 0.7), chains[2]);
        process (continuous, signals::partials (0, n, sampleRate, 0.7), signals::partials (1, n, sampleRate, 0.7), chains[2]);
    }

    const auto memories = crossoverMemories (interrupted);

    // chains[i % 2] alternates between normal and Safe, neither of which runs the crossover.
    for (int i = 0; i < 300; ++i)
        process (interrupted, signals::partials (0, i, sampleRate, 0.9), signals::partials (1, i, sampleRate, 0.9), chains[i % 2]);

    EXPECT_EQ (crossoverMemories (interrupted), memories);

    for (int i = 0; i < 300; ++i, ++n)
    {
        process (interrupted, signals::partials (0, n, sampleRate, 0.7), signals::partials (1, n, sampleRate, 0.7), chains[2]);
        process (continuous, signals::partials (0, n, sampleRate, 0.7), signals::partials (1, n, sampleRate, 0.7), chains[2]);
    }

    // Resuming from the unchanged memories makes the Turbo history identical to one that was never
    // interrupted.
    EXPECT_EQ (crossoverMemories (interrupted), crossoverMemories (continuous));
}

//==============================================================================
TEST (ChainState, UnusedStateStaysFrozen)
{
    using Group = std::function<std::vector<double> (const LimiterEngine&)>;

    // Each group reads one part of the state, so a case can list which parts its chain may touch.
    const Group stage0 = [] (const LimiterEngine& e)
    { return stageState (e, 0); };
    const Group stage1 = [] (const LimiterEngine& e)
    { return stageState (e, 1); };
    const Group stage2 = [] (const LimiterEngine& e)
    { return stageState (e, 2); };
    const Group finalCeilingCache = [] (const LimiterEngine& e)
    { return ceilingCache (e, 0); };
    const Group ceilingCacheGroup = [] (const LimiterEngine& e)
    { return ceilingCache (e, 1); };
    const Group memories = [] (const LimiterEngine& e)
    { return crossoverMemories (e); };

    struct Case
    {
        Chain chain;
        std::vector<Group> frozen;
        std::vector<Group> used;
    };

    // Groups in neither list go unchecked: the normal and Safe chains use the ceiling's cache but
    // only change it when Safe flips, and the Turbo chains use the final ceiling's.
    const Case cases[] = {
        { chains[0], { stage2, finalCeilingCache, memories }, { stage0, stage1 } },
        { chains[1], { stage1, stage2, finalCeilingCache, memories }, { stage0 } },
        { chains[2], { stage0, ceilingCacheGroup }, { stage1, stage2, memories } },
        { chains[3], { ceilingCacheGroup }, { stage0, stage1, stage2, memories } },
    };

    for (const auto& c : cases)
    {
        // A warmed engine, so each used group starts from values that 300 further samples are sure
        // to move.
        LimiterEngine engine = warmedEngine();
        std::vector<std::vector<double>> frozenBefore, usedBefore;

        for (const auto& g : c.frozen)
            frozenBefore.push_back (g (engine));

        for (const auto& g : c.used)
            usedBefore.push_back (g (engine));

        for (int n = 0; n < 300; ++n)
            process (engine, signals::partials (0, n + 1000, sampleRate, 1.1), signals::partials (1, n + 1000, sampleRate, 1.1), c.chain);

        for (std::size_t i = 0; i < c.frozen.size(); ++i)
            EXPECT_EQ (c.frozen[i](engine), frozenBefore[i]) << c.chain.name << ", frozen group " << i;

        for (std::size_t i = 0; i < c.used.size(); ++i)
            EXPECT_NE (c.used[i](engine), usedBefore[i]) << c.chain.name << ", used group " << i;
    }
}

TEST (ChainState, AlternatingSafeRecomputesOnlyOnChange)
{
    // Without Turbo, Safe moves the ceiling's release between 0.2 and 3500 ms and stage 0 between rows 1 and 3.
    LimiterEngine engine = warmedEngine();
    // Written over the coefficients before each sample; a sentinel still there afterwards means
    // that call did not recompute them.
    const double sentinel = 0.123;
    // Run once in the Safe chain so the cached times are the Safe ones and previousSafe can start
    // true.
    process (engine, 0.3, 0.3, chains[1]); // stage 0 and the ceiling now hold Safe-chain coefficients
    bool previousSafe = true;

    // Safe changes on the second, fourth, fifth and sixth samples; on the first, third and seventh
    // the cached times already match.
    for (const bool safe : { true, false, false, true, false, true, true })
    {
        Probe::state (engine).ceilingAttackCoef[1] = Probe::state (engine).ceilingReleaseCoef[1] = sentinel;
        Probe::state (engine).stageAttackCoef[0] = Probe::state (engine).stageReleaseCoef[0] = sentinel;

        process (engine, 0.3, 0.3, chains[safe ? 1 : 0]);

        const bool changed = safe != previousSafe;
        EXPECT_EQ (Probe::state (engine).ceilingAttackCoef[1], sentinel) << "15 ms in both chains";
        // On a change the release is recomputed from the newly requested time; otherwise the
        // stored keys match and the sentinel survives.
        EXPECT_EQ (Probe::state (engine).ceilingReleaseCoef[1], changed ? LimiterEngine::timeCoef (safe ? 3500.0 : 0.2, sampleRate) : sentinel);
        // Stage 0 runs row 3 (0.001 ms attack, 3.3 ms release) with Safe and row 1 (0.1 ms, 0.1
        // ms) without.
        EXPECT_EQ (Probe::state (engine).stageAttackCoef[0], changed ? LimiterEngine::timeCoef (safe ? 0.001 : 0.1, sampleRate) : sentinel);
        EXPECT_EQ (Probe::state (engine).stageReleaseCoef[0], changed ? LimiterEngine::timeCoef (safe ? 3.3 : 0.1, sampleRate) : sentinel);
        previousSafe = safe;
    }
}
