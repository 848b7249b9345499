// Tests of LimiterEngine's state, its construction and reset, and the numeric conventions
// (flush, levelDb, dbToGain, timeCoef, the gains of Level) that every operation follows.

#include <LimiterEngineProbe.h>
#include <TestSignals.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <new>

using namespace kelvra::test;

namespace
{
// Compares bit patterns rather than values, so a field left at -0.0 fails just as leftover bytes
// would. The fields checked are those stateFields lists, which leave out peakFloor and useFloor.
void expectAllStateZero (const LimiterEngine& e)
{
    for (const auto& field : stateFields (e))
        for (std::size_t i = 0; i < field.count; ++i)
            EXPECT_EQ (bitsOf (field.values[i]), bitsOf (0.0)) << field.name << "[" << i << "]";
}

/** Runs every chain in stereo so that every field of the engine is written. */
void exerciseEveryChain (LimiterEngine& e)
{
    const double sampleRate = 48000.0;
    e.startBlock (sampleRate, false);

    LimiterEngine::Controls controls;
    controls.drive = 4.0;
    controls.safeGain = 2.0;
    double outL = 0.0, outR = 0.0;

    // The four passes cover each pairing of turbo and safe: chain 0 neither, 1 safe only, 2 turbo
    // only, 3 both.
    for (int chain = 0; chain < 4; ++chain)
    {
        controls.turbo = chain >= 2;
        controls.safe = chain % 2 == 1;

        // Left and right come from different channels of the test signal, with 1.5 as its
        // amplitude argument. The last argument is a floor of 0.8 with useFloor on.
        for (int n = 0; n < 256; ++n)
            e.processSample (signals::partials (0, n, sampleRate, 1.5), signals::partials (1, n, sampleRate, 1.5), outL, outR, controls, { 0.8, true });
    }
}
} // namespace

TEST (EngineState, ConstructionSetsEveryFieldToZero)
{
    // Construct over garbage so that a field the constructor forgets cannot read as 0 by luck.
    alignas (LimiterEngine) unsigned char storage[sizeof (LimiterEngine)];
    // A constructor that skipped a field would leave this fill pattern in it, and that pattern
    // reads as nonzero in expectAllStateZero.
    std::memset (storage, 0xA5, sizeof storage);
    auto* engine = new (storage) LimiterEngine();

    expectAllStateZero (*engine);
    // The sample rate and the mono flag lie outside stateFields, so they are checked on their own.
    EXPECT_EQ (Probe::sampleRate (*engine), 0.0);
    EXPECT_FALSE (Probe::mono (*engine));

    // Placement new leaves destruction to the caller. The storage is a local array and needs no
    // freeing.
    engine->~LimiterEngine();
}

TEST (EngineState, ResetClearsEveryField)
{
    LimiterEngine engine;
    // Running the chains first gives the all-zero check something to prove: reset must clear
    // values that are actually there.
    exerciseEveryChain (engine);

    // Every field has been written with something other than 0 (keys, coefficients, states, memories).
    for (const auto& field : stateFields (engine))
    {
        bool anyNonZero = false;

        for (std::size_t i = 0; i < field.count; ++i)
            anyNonZero = anyNonZero || field.values[i] != 0.0;

        EXPECT_TRUE (anyNonZero) << field.name << " was not exercised";
    }

    engine.reset();
    expectAllStateZero (engine);
}

TEST (EngineState, NumericConventions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // ln 10 rounded to float and widened back to double, set beside the double-precision value.
    const double ln10Single = 2.3025851249694824;
    const double ln10Double = 2.302585092994046;

    struct Case
    {
        const char* what;
        double actual;
        double expected;
        double tolerance;
    };

    // flush keeps normal values and turns zero, subnormals, infinities and NaN into +0.0. levelDb
    // gives -6200 for 1e-310, which is 20 x log10(1e-310), so only an exact zero takes the -160
    // floor. timeCoef(14, 48000) is exp(-1000 / 672000) = exp(-0.00148810), about 0.998513.
    const Case cases[] = {
        { "flush(1.0)", LimiterEngine::flush (1.0), 1.0, 0.0 },
        { "flush(-1e-300)", LimiterEngine::flush (-1e-300), -1e-300, 0.0 },
        { "flush(DBL_MIN), the smallest normal", LimiterEngine::flush (DBL_MIN), DBL_MIN, 0.0 },
        { "flush(DBL_MAX)", LimiterEngine::flush (DBL_MAX), DBL_MAX, 0.0 },
        { "flush(0.0)", LimiterEngine::flush (0.0), 0.0, 0.0 },
        { "flush(-0.0)", LimiterEngine::flush (-0.0), 0.0, 0.0 },
        { "flush(1e-310), subnormal", LimiterEngine::flush (1e-310), 0.0, 0.0 },
        { "flush(-1e-310), subnormal", LimiterEngine::flush (-1e-310), 0.0, 0.0 },
        { "flush(+inf)", LimiterEngine::flush (inf), 0.0, 0.0 },
        { "flush(-inf)", LimiterEngine::flush (-inf), 0.0, 0.0 },
        { "flush(NaN)", LimiterEngine::flush (nan), 0.0, 0.0 },

        { "levelDb(0)", LimiterEngine::levelDb (0.0), -160.0, 0.0 },
        { "levelDb(-0)", LimiterEngine::levelDb (-0.0), -160.0, 0.0 },
        { "levelDb(1)", LimiterEngine::levelDb (1.0), 0.0, 0.0 },
        { "levelDb(-0.5)", LimiterEngine::levelDb (-0.5), -6.0205999132796, 1e-12 },
        { "levelDb(1e-310), not exactly zero", LimiterEngine::levelDb (1e-310), -6200.0, 1e-9 },

        { "dbToGain(0)", LimiterEngine::dbToGain (0.0), 1.0, 0.0 },
        { "dbToGain(-18), drive at Level 1", LimiterEngine::dbToGain (-18.0), 7.94328258, 5e-9 },
        { "dbToGain(-6), safe gain at Level 1", LimiterEngine::dbToGain (-6.0), 1.99526233, 5e-9 },
        // With the single-precision ln 10, 20 dB is not exactly a factor of 10.
        { "dbToGain(20)", LimiterEngine::dbToGain (20.0), 0.1 * std::exp (-(ln10Single - ln10Double)), 1e-16 },

        { "timeCoef(14 ms, 44100 Hz)", LimiterEngine::timeCoef (14.0, 44100.0), 0.998381615502, 5e-13 },
        { "timeCoef(14 ms, 48000 Hz)", LimiterEngine::timeCoef (14.0, 48000.0), 0.998513011427, 5e-13 },
        { "timeCoef(14 ms, 96000 Hz)", LimiterEngine::timeCoef (14.0, 96000.0), 0.999256229116, 5e-13 },
    };

    for (const auto& c : cases)
    {
        // Exact cases compare bit patterns, so a +0.0 versus -0.0 difference is caught; == on
        // doubles would miss it.
        if (c.tolerance == 0.0)
            EXPECT_EQ (bitsOf (c.actual), bitsOf (c.expected)) << c.what << ": " << c.actual;
        else
            EXPECT_NEAR (c.actual, c.expected, c.tolerance) << c.what;
    }

    // The gains of Level 1, as block processing computes them: 10^0.9 would be 7.94328235.
    EXPECT_NEAR (LimiterEngine::driveGain (1.0), 7.94328258, 5e-9);
    EXPECT_NEAR (LimiterEngine::safeGainOf (1.0), 1.99526233, 5e-9);
    // At Level 0 both gains must be exactly 1, not merely close.
    EXPECT_EQ (LimiterEngine::driveGain (0.0), 1.0);
    EXPECT_EQ (LimiterEngine::safeGainOf (0.0), 1.0);

    EXPECT_EQ (LimiterEngine::ln10, ln10Single);
    EXPECT_EQ (LimiterEngine::ln10, static_cast<double> (std::log (10.0f)));
    // dbToGain(20) is exp(-ln10Single), which equals 0.1 x exp(-(ln10Single - ln10Double)). That
    // differs from 0.1 by about 3e-9 because the two constants differ by about 3.2e-8.
    EXPECT_NE (LimiterEngine::dbToGain (20.0), 0.1);
}
