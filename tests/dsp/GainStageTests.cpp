// Tests of LimiterEngine's gain computers, each called on its own: the coefficient caches,
// the level detector, the soft-knee stages and the two ceilings.

#include <LimiterEngineProbe.h>
#include <TestSignals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

using namespace kelvra::test;

namespace
{
// Shared by the helpers and most tests; tests that vary the rate pass their own.
constexpr double sampleRate = 48000.0;

/** 10^(db / 20) in double precision: an input sample whose level is db dBFS. */
double amplitudeOfDb (double db)
{
    // For example, -0.15 dB gives about 0.98288, the input level of stage 0's threshold.
    return std::pow (10.0, db / 20.0);
}

/** The reduction a fresh engine's stage 0 (threshold -0.15, ratio 100, knee 0.5) gives a level:
    starting from zero, the held reduction after one call is the static curve's reduction. */
double stageReductionAt (double levelDb)
{
    LimiterEngine engine;
    double outL = 0.0, outR = 0.0;
    // Only the left channel is fed: mono is on, the right input is 0 and drive is 1. The braces
    // give threshold, ratio, attack ms, release ms and knee dB, in the order the naive reference
    // below takes them.
    Probe::processStage (engine, 0, amplitudeOfDb (levelDb), 0.0, outL, outR, sampleRate, 1.0, { -0.15, 100.0, 0.1, 0.1, 0.5 }, true);
    // From zero, held becomes (1 - cR) x red and then max(red, that), which is red itself. The
    // curve's reduction is therefore read with no smoothing error.
    return Probe::state (engine).stageHeld[0][0];
}

double ceilingReductionAt (double levelDb)
{
    LimiterEngine engine;
    double outL = 0.0, outR = 0.0;
    // Attack is 15 ms and release 0.2 ms. ceilingHeld[0] equals the static reduction after one
    // call from zero, for the same reason as in the stage helper.
    Probe::processCeiling (engine, amplitudeOfDb (levelDb), 0.0, outL, outR, sampleRate, { 15.0, 0.2 }, true);
    return Probe::state (engine).ceilingHeld[0];
}
} // namespace

TEST (GainStage, StaticCurveReductions)
{
    struct Case
    {
        double levelDb;
        double reduction;
        double tolerance;
    };

    // Threshold -0.15 dB, ratio 100, knee width 0.5 dB (W = 0.51).
    const Case cases[] = {
        { -0.5, 0.0, 0.0 },        // below the knee
        { -0.4, 0.0000243, 5e-8 }, // inside the knee
        { 0.0, 0.1592, 5e-5 },     // inside the knee
        { 0.106, 0.25344, 1e-10 }, // above the knee
    };

    // Here W = 0.51 and d = level + 0.15. At -0.4 dB, d = -0.25 lies inside the knee, and the
    // reduction is 0.99 x (d + W/2)^2 / (2W) = 0.99 x 0.000025 / 1.02, about 0.0000243. At 0.106
    // dB, d = 0.256 puts 2d just over W, so the output is -0.15 + d/100 and the reduction is
    // 0.25344.
    for (const auto& c : cases)
    {
        if (c.tolerance == 0.0)
            EXPECT_EQ (stageReductionAt (c.levelDb), c.reduction) << c.levelDb << " dB";
        else
            EXPECT_NEAR (stageReductionAt (c.levelDb), c.reduction, c.tolerance) << c.levelDb << " dB";
    }
}

TEST (GainStage, CeilingStaticCurveReductions)
{
    struct Case
    {
        double levelDbfs;
        double reduction;
        double tolerance;
    };

    // The ceiling's curve has threshold -0.1 dBFS, width 0.01 dB and ratio 100, so d = level +
    // 0.1. At -0.104 the reduction is 0.99 x 0.001^2 / 0.02 = 0.0000495. At 0 dBFS the output is
    // 0.1/100 - 0.1 = -0.099, a reduction of 0.099.
    const Case cases[] = {
        { -20.0, 0.0, 0.0 },
        { -0.2, 0.0, 0.0 },
        { -0.106, 0.0, 0.0 }, // below -0.105 dBFS: no reduction
        { -0.104, 0.0000495, 1e-10 },
        { -0.1, 0.0012375, 1e-10 },
        { -0.095, 0.00495, 1e-10 }, // the knee meets the upper region
        { 0.0, 0.099, 1e-12 },
        { 6.0, 6.039, 1e-10 },
    };

    for (const auto& c : cases)
    {
        if (c.tolerance == 0.0)
            EXPECT_EQ (ceilingReductionAt (c.levelDbfs), c.reduction) << c.levelDbfs << " dBFS";
        else
            EXPECT_NEAR (ceilingReductionAt (c.levelDbfs), c.reduction, c.tolerance) << c.levelDbfs << " dBFS";
    }
}

TEST (GainStage, KneeLimitsAndSlowAttackRule)
{
    // Level 0 dB (input 1.0), ratio 100, attack 1 ms. The attack coefficient a call used is read back
    // from the detector: with held 0 and smoothed 1 beforehand, smoothed = cA + (1 - cA) x held afterwards.
    const double attackMs = 1.0;
    const double normalCoef = std::exp (-1000.0 / (sampleRate * attackMs));
    // The slow-attack rule doubles the attack time: at 48 kHz and 1 ms, exp(-1/48) becomes
    // exp(-1/96).
    const double slowCoef = std::exp (-1000.0 / (sampleRate * 2.0 * attackMs));

    enum class Previous
    {
        far,   // the stage's previous curve output lies far below
        equal, // equal to this call's curve output
        above  // just above this call's curve output
    };

    struct Case
    {
        const char* what;
        double threshold;
        double kneeDb;
        Previous previous;
        bool slow;
    };

    // W is the knee width plus 0.01 dB. Input 1.0 is 0 dB, so d = -threshold, and a threshold of
    // W/2 puts 2d exactly at -W.
    const double w = 0.5 + 0.01;
    const double inf = std::numeric_limits<double>::infinity();

    // The slow rule needs both 2|d| <= 1.8 and a curve output no lower than the previous one. The
    // first four cases keep the previous output far below and move d across each knee edge by one
    // ulp. The next two put 2|d| at and just past 1.8 inside a 4 dB knee (W = 4.01). The last two
    // change only the previous output.
    const Case cases[] = {
        { "2d = -W counts as inside", w / 2.0, 0.5, Previous::far, true },
        { "2d just below -W is below the knee", std::nextafter (w / 2.0, inf), 0.5, Previous::far, false },
        { "2d = W counts as inside", -w / 2.0, 0.5, Previous::far, true },
        { "2d just above W is above the knee", std::nextafter (-w / 2.0, -inf), 0.5, Previous::far, false },
        { "2|d| = 1.8 inside a wide knee", 0.9, 4.0, Previous::far, true },
        { "2|d| just over 1.8 inside a wide knee", std::nextafter (0.9, inf), 4.0, Previous::far, false },
        { "curve output equal to the previous one", -0.15, 0.5, Previous::equal, true },
        { "curve output lower than the previous one", -0.15, 0.5, Previous::above, false },
    };

    for (const auto& c : cases)
    {
        LimiterEngine engine;
        double outL = 0.0, outR = 0.0;
        const auto call = [&]
        { Probe::processStage (engine, 1, 1.0, 1.0, outL, outR, sampleRate, 1.0, { c.threshold, 100.0, attackMs, 50.0, c.kneeDb }, true); };

        // Stage 1, left channel. The value this call stores in stageLastCurve[0][1] is what the
        // equal case compares against.
        call(); // stores this input's curve output as the previous one

        if (c.previous == Previous::far)
            Probe::state (engine).stageLastCurve[0][1] = -1000.0;
        else if (c.previous == Previous::above)
            Probe::state (engine).stageLastCurve[0][1] = std::nextafter (Probe::state (engine).stageLastCurve[0][1], inf);

        Probe::state (engine).stageHeld[0][1] = 0.0;
        Probe::state (engine).stageSmoothed[0][1] = 1.0;
        call();

        const double held = Probe::state (engine).stageHeld[0][1];
        const double usedCoef = (Probe::state (engine).stageSmoothed[0][1] - held) / (1.0 - held);
        EXPECT_NEAR (usedCoef, c.slow ? slowCoef : normalCoef, 1e-12) << c.what;
        // The slow coefficient applies to this call only; the cached attack coefficient keeps the
        // normal value.
        EXPECT_EQ (Probe::state (engine).stageAttackCoef[1], normalCoef) << c.what << ": the cached coefficient stays";
    }
}

TEST (GainStage, EitherStereoChannelFiresTheSlowAttackRule)
{
    const double attackMs = 1.0;
    LimiterEngine engine;
    double outL = 0.0, outR = 0.0;

    // Stage 2 starts from held 0, smoothed 1 and a previous curve far below in both channels, so
    // either channel inside the knee can fire the rule.
    Probe::state (engine).stageHeld[0][2] = Probe::state (engine).stageHeld[1][2] = 0.0;
    Probe::state (engine).stageSmoothed[0][2] = Probe::state (engine).stageSmoothed[1][2] = 1.0;
    Probe::state (engine).stageLastCurve[0][2] = Probe::state (engine).stageLastCurve[1][2] = -1000.0;

    // Left far below the knee, right inside it at 0 dB.
    Probe::processStage (engine, 2, 0.001, 1.0, outL, outR, sampleRate, 1.0, { -0.15, 100.0, attackMs, 50.0, 0.5 }, false);

    // Left at 0.001 (-60 dBFS) has no reduction of its own. Held is still positive because the
    // linked reduction comes from the right channel. Left's smoothed state then shows the slow
    // coefficient, which both channels share.
    const double held = Probe::state (engine).stageHeld[0][2];
    EXPECT_GT (held, 0.0);
    EXPECT_NEAR ((Probe::state (engine).stageSmoothed[0][2] - held) / (1.0 - held), std::exp (-1000.0 / (sampleRate * 2.0 * attackMs)), 1e-12);
}

TEST (GainStage, GainNeverExceedsOneWithARatioOfOneOrMore)
{
    struct Case
    {
        double ratio;
        bool mayExceedOne;
    };

    // With a ratio of 1 or more, any gain over 1 is clamped to 1. A ratio below 1 keeps it, so the
    // boost shows in the output.
    for (const Case c : { Case{ 0.5, true }, Case{ 1.0, false }, Case{ 100.0, false } })
    {
        // A negative smoothed reduction means a gain above 1; below the threshold nothing else reduces.
        LimiterEngine engine;
        // Smoothed at -3 dB means a gain of about 1.41. Held becomes 0, since max(0, cR x -3) is
        // 0, while smoothed stays negative at -3 x cA.
        Probe::state (engine).stageHeld[0][0] = Probe::state (engine).stageSmoothed[0][0] = -3.0;

        // -26 dBFS lies far more than W/2 below the -20 dB threshold, so the curve gives no
        // reduction.
        const double input = 0.05; // -26 dBFS
        double outL = 0.0, outR = 0.0;
        Probe::processStage (engine, 0, input, 0.0, outL, outR, sampleRate, 1.0, { -20.0, c.ratio, 0.1, 0.1, 0.5 }, true);

        if (c.mayExceedOne)
            EXPECT_GT (outL, input) << "ratio " << c.ratio;
        else
            EXPECT_EQ (outL, input) << "ratio " << c.ratio;
    }

    // Below the threshold with a ratio of 1 the stage passes its input times its gains exactly.
    LimiterEngine engine;
    Probe::state (engine).stageHeld[0][0] = Probe::state (engine).stageSmoothed[0][0] = -3.0;
    double outL = 0.0, outR = 0.0;
    // Drive 2 makes the level 0.5, about -6 dB, which is below the knee. With ratio 1 the clamped
    // gain is exactly 1, so the output must equal 0.25 x 2 bit for bit.
    Probe::processStage (engine, 0, 0.25, 0.0, outL, outR, sampleRate, 2.0, { -0.15, 1.0, 0.1, 0.1, 0.5 }, true);
    EXPECT_EQ (outL, 1.0 * (0.25 * 2.0));
}

TEST (GainStage, StereoChannelsAreLinkedByTheLargerReduction)
{
    // 1.2 is about +1.6 dBFS, above the stage's and the ceiling's thresholds; 0.01 is -40 dBFS.
    const double loud = 1.2, quiet = 0.01;
    using Operation = std::function<void (LimiterEngine&, double, double, double&, double&, bool)>;

    const std::pair<const char*, Operation> operations[] = {
        { "processStage", [] (LimiterEngine& e, double l, double r, double& oL, double& oR, bool mono)
          { Probe::processStage (e, 1, l, r, oL, oR, sampleRate, 1.0, { -0.15, 49.5, 0.001, 0.1, 0.5 }, mono); } },
        { "processCeiling", [] (LimiterEngine& e, double l, double r, double& oL, double& oR, bool mono)
          { Probe::processCeiling (e, l, r, oL, oR, sampleRate, { 15.0, 0.2 }, mono); } },
        { "processFinalCeiling", [] (LimiterEngine& e, double l, double r, double& oL, double& oR, bool mono)
          { Probe::processFinalCeiling (e, l, r, oL, oR, sampleRate, { 0.001, 0.1 }, mono); } },
    };

    for (const auto& [name, process] : operations)
    {
        // Each operation gets one stereo engine and two mono engines, each fed one channel alone;
        // the mono engines' right outputs go to unused.
        LimiterEngine stereo, leftAlone, rightAlone;
        double outL = 0.0, outR = 0.0, aloneL = 0.0, aloneR = 0.0, unused = 0.0;

        for (int n = 0; n < 64; ++n)
        {
            process (stereo, loud, quiet, outL, outR, false);
            process (leftAlone, loud, 0.0, aloneL, unused, true);
            process (rightAlone, quiet, 0.0, aloneR, unused, true);
        }

        // Both stereo detectors receive the same larger reduction, with the same coefficients and
        // from the same zero start. So the stereo left matches the lone left, and the quiet right
        // takes the same gain up to rounding.
        EXPECT_LT (outL, loud) << name;
        EXPECT_EQ (outL, aloneL) << name << ": the left channel sees only its own reduction";
        EXPECT_EQ (aloneR, quiet) << name << ": alone, the quiet channel passes";
        EXPECT_NEAR (outR / quiet, outL / loud, 1e-15) << name << ": the quiet channel takes the loud one's gain";
    }
}

TEST (GainStage, MonoLeavesTheRightOutputAndZeroesTheRightDetector)
{
    const double sentinel = 12345.0;
    LimiterEngine engine;

    for (int s = 0; s < 3; ++s)
    {
        // Planted right-channel states show what a mono call touches: held and smoothed get
        // cleared, the previous curve output does not.
        Probe::state (engine).stageHeld[1][s] = Probe::state (engine).stageSmoothed[1][s] = 5.0;
        Probe::state (engine).stageLastCurve[1][s] = 7.0;
    }

    // outR starts at the sentinel so an untouched right output can be told from a written one.
    double outL = 0.0, outR = sentinel;

    for (int s = 0; s < 3; ++s)
    {
        Probe::processStage (engine, s, 1.5, 1.5, outL, outR, sampleRate, 1.0, { -0.15, 100.0, 0.1, 0.1, 0.5 }, true);
        EXPECT_EQ (outR, sentinel);
        EXPECT_EQ (Probe::state (engine).stageHeld[1][s], 0.0);
        EXPECT_EQ (Probe::state (engine).stageSmoothed[1][s], 0.0);
        EXPECT_EQ (Probe::state (engine).stageLastCurve[1][s], 7.0) << "only processed channels store their curve output";
        EXPECT_GT (Probe::state (engine).stageHeld[0][s], 0.0);
    }

    // Both ceilings keep their state in ceilingHeld and ceilingSmoothed, so the states are planted
    // again before each call.
    Probe::state (engine).ceilingHeld[1] = Probe::state (engine).ceilingSmoothed[1] = 5.0;
    Probe::processCeiling (engine, 1.5, 1.5, outL, outR, sampleRate, { 15.0, 0.2 }, true);
    EXPECT_EQ (outR, sentinel);
    EXPECT_EQ (Probe::state (engine).ceilingHeld[1], 0.0);
    EXPECT_EQ (Probe::state (engine).ceilingSmoothed[1], 0.0);

    Probe::state (engine).ceilingHeld[1] = Probe::state (engine).ceilingSmoothed[1] = 5.0;
    Probe::processFinalCeiling (engine, 1.5, 1.5, outL, outR, sampleRate, { 0.001, 0.1 }, true);
    EXPECT_EQ (outR, sentinel);
    EXPECT_EQ (Probe::state (engine).ceilingHeld[1], 0.0);
    EXPECT_EQ (Probe::state (engine).ceilingSmoothed[1], 0.0);
    EXPECT_GT (Probe::state (engine).ceilingHeld[0], 0.0);
}

TEST (GainStage, BothCeilingsShareOneDetector)
{
    const double quiet = 0.1;
    double outL = 0.0, outR = 0.0;

    {
        LimiterEngine fresh;
        // -20 dBFS is well below the ceiling, so a fresh final ceiling passes it unchanged.
        Probe::processFinalCeiling (fresh, quiet, quiet, outL, outR, sampleRate, { 0.001, 0.1 }, false);
        EXPECT_EQ (outL, quiet) << "nothing to reduce on its own";
    }

    // processCeiling builds up a reduction; processFinalCeiling applies it to a quiet sample.
    LimiterEngine engine;

    // 480 samples are 10 ms at 48 kHz. At +6 dBFS the ceiling's reduction is about 6.06 dB, and
    // held takes it at once. With a 15 ms attack, smoothed reaches 6.06 x (1 - exp(-480/720)),
    // about 2.95 dB.
    for (int n = 0; n < 480; ++n)
        Probe::processCeiling (engine, 2.0, 2.0, outL, outR, sampleRate, { 15.0, 3500.0 }, false);

    const double built = Probe::state (engine).ceilingSmoothed[0];
    ASSERT_GT (built, 0.5);
    // The quiet input adds no reduction of its own, so any attenuation here comes from the state
    // processCeiling left behind.
    Probe::processFinalCeiling (engine, quiet, quiet, outL, outR, sampleRate, { 0.001, 0.1 }, false);
    EXPECT_LT (outL, quiet * 0.95);
    EXPECT_LT (outR, quiet * 0.95);

    // And the other way round: processFinalCeiling's reduction reaches processCeiling.
    LimiterEngine other;
    // An attack of 0.001 ms makes cA about exp(-1000/48), close to 0, so smoothed follows the +6
    // dBFS reduction almost at once.
    Probe::processFinalCeiling (other, 2.0, 2.0, outL, outR, sampleRate, { 0.001, 0.1 }, false);
    ASSERT_GT (Probe::state (other).ceilingSmoothed[0], 5.0);
    Probe::processCeiling (other, quiet, quiet, outL, outR, sampleRate, { 15.0, 0.2 }, false);
    EXPECT_LT (outL, quiet * 0.6);

    // Each keeps its own coefficient cache: index 0 final, index 1 the ceiling.
    EXPECT_EQ (Probe::state (other).ceilingAttackMsKey[0], 0.001);
    EXPECT_EQ (Probe::state (other).ceilingReleaseMsKey[0], 0.1);
    EXPECT_EQ (Probe::state (other).ceilingAttackMsKey[1], 15.0);
    EXPECT_EQ (Probe::state (other).ceilingReleaseMsKey[1], 0.2);
}

TEST (GainStage, CeilingFloor)
{
    struct Case
    {
        bool finalCeiling;
        bool useFloor;
        double sample;
        double measuredReduction; // the reduction of the level measured, dB
        bool passes;
    };

    // The floor here is {1.0, useFloor}. With the floor on, the level is measured from max(1.0,
    // |x|), so 0.5 counts as 0 dBFS and gets the 0.099 dB reduction. Without it, 0.5 is -6.02 dBFS
    // and passes.
    const Case cases[] = {
        { false, true, 0.5, 0.099, false }, // measured at 0 dBFS, attenuated
        { false, false, 0.5, 0.0, true },   // measured at -6.02 dBFS, passes
        { false, true, 0.0, 0.0, true },    // an exact zero is -160 dB whatever the floor
        { false, false, 0.0, 0.0, true },
        { true, true, 0.5, 0.0, true }, // the final ceiling has no floor
    };

    for (const auto& c : cases)
    {
        LimiterEngine engine;
        double outL = 0.0, outR = 0.0;

        // The final-ceiling call takes no floor argument, and its reduction at 0.5 is 0.
        if (c.finalCeiling)
            Probe::processFinalCeiling (engine, c.sample, 0.0, outL, outR, sampleRate, { 15.0, 0.2 }, true);
        else
            Probe::processCeiling (engine, c.sample, 0.0, outL, outR, sampleRate, { 15.0, 0.2 }, true, { 1.0, c.useFloor });

        EXPECT_NEAR (Probe::state (engine).ceilingHeld[0], c.measuredReduction, 1e-12) << c.sample << (c.useFloor ? " with" : " without") << " floor";

        if (c.passes)
            EXPECT_EQ (outL, c.sample);
        else
            EXPECT_LT (outL, c.sample);
    }
}

TEST (GainStage, CoefficientCachesRecomputeOnlyOnChange)
{
    struct User
    {
        const char* name;
        std::function<void (LimiterEngine&, double, double, double)> call; // sample rate, attack, release
        std::function<double&(LimiterEngine&)> attackCoef;
        std::function<double&(LimiterEngine&)> releaseCoef;
    };

    const auto stageUser = [] (int s) -> User
    {
        return { "stage",
                 [s] (LimiterEngine& e, double sr, double a, double r)
                 {
                     double oL = 0.0, oR = 0.0;
                     Probe::processStage (e, s, 0.5, 0.5, oL, oR, sr, 1.0, { -0.15, 100.0, a, r, 0.5 }, false);
                 },
                 [s] (LimiterEngine& e) -> double&
                 { return Probe::state (e).stageAttackCoef[s]; },
                 [s] (LimiterEngine& e) -> double&
                 { return Probe::state (e).stageReleaseCoef[s]; } };
    };

    // Five users of the caches: the three stages by index, then processCeiling at ceiling index 1
    // and processFinalCeiling at index 0.
    const User users[] = {
        stageUser (0),
        stageUser (1),
        stageUser (2),
        { "processCeiling",
          [] (LimiterEngine& e, double sr, double a, double r)
          {
              double oL = 0.0, oR = 0.0;
              Probe::processCeiling (e, 0.5, 0.5, oL, oR, sr, { a, r }, false);
          },
          [] (LimiterEngine& e) -> double&
          { return Probe::state (e).ceilingAttackCoef[1]; },
          [] (LimiterEngine& e) -> double&
          { return Probe::state (e).ceilingReleaseCoef[1]; } },
        { "processFinalCeiling",
          [] (LimiterEngine& e, double sr, double a, double r)
          {
              double oL = 0.0, oR = 0.0;
              Probe::processFinalCeiling (e, 0.5, 0.5, oL, oR, sr, { a, r }, false);
          },
          [] (LimiterEngine& e) -> double&
          { return Probe::state (e).ceilingAttackCoef[0]; },
          [] (LimiterEngine& e) -> double&
          { return Probe::state (e).ceilingReleaseCoef[0]; } },
    };

    const double sentinel = 0.123;

    for (const auto& user : users)
    {
        LimiterEngine engine;
        // These references into the engine's coefficient fields are taken once. A value planted
        // through them bypasses the cache, so if it survives a call, that call did not recompute.
        auto& attack = user.attackCoef (engine);
        auto& release = user.releaseCoef (engine);

        // The first call after construction computes both coefficients.
        user.call (engine, 44100.0, 15.0, 0.2);
        EXPECT_EQ (attack, LimiterEngine::timeCoef (15.0, 44100.0)) << user.name;
        EXPECT_EQ (release, LimiterEngine::timeCoef (0.2, 44100.0)) << user.name;

        // Unchanged rate and times: nothing is recomputed (a planted value survives).
        attack = release = sentinel;
        user.call (engine, 44100.0, 15.0, 0.2);
        EXPECT_EQ (attack, sentinel) << user.name;
        EXPECT_EQ (release, sentinel) << user.name;

        // A new attack time recomputes the attack coefficient only.
        user.call (engine, 44100.0, 5.0, 0.2);
        EXPECT_EQ (attack, LimiterEngine::timeCoef (5.0, 44100.0)) << user.name;
        EXPECT_EQ (release, sentinel) << user.name;

        // A new release time recomputes the release coefficient only.
        attack = sentinel;
        user.call (engine, 44100.0, 5.0, 3500.0);
        EXPECT_EQ (attack, sentinel) << user.name;
        EXPECT_EQ (release, LimiterEngine::timeCoef (3500.0, 44100.0)) << user.name;

        // A new sample rate recomputes both.
        attack = release = sentinel;
        user.call (engine, 96000.0, 5.0, 3500.0);
        EXPECT_EQ (attack, LimiterEngine::timeCoef (5.0, 96000.0)) << user.name;
        EXPECT_EQ (release, LimiterEngine::timeCoef (3500.0, 96000.0)) << user.name;

        // After reset, unchanged times are computed again.
        engine.reset();
        user.call (engine, 96000.0, 5.0, 3500.0);
        EXPECT_EQ (attack, LimiterEngine::timeCoef (5.0, 96000.0)) << user.name;
        EXPECT_EQ (release, LimiterEngine::timeCoef (3500.0, 96000.0)) << user.name;

        // A NaN sample rate never matches its key.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // NaN compares unequal to every key, itself included. Each call at a NaN rate therefore
        // recomputes both coefficients even when the times are unchanged.
        user.call (engine, nan, 5.0, 3500.0);
        attack = release = sentinel;
        user.call (engine, nan, 5.0, 3500.0);
        EXPECT_NE (attack, sentinel) << user.name;
        EXPECT_NE (release, sentinel) << user.name;
    }
}

TEST (GainStage, NewSampleRateKeepsTheDetectorState)
{
    LimiterEngine engine;
    double outL = 0.0, outR = 0.0;

    for (int n = 0; n < 100; ++n)
        Probe::processStage (engine, 0, 1.5, 1.5, outL, outR, 44100.0, 1.0, { -0.15, 100.0, 0.1, 50.0, 0.5 }, false);

    const double held = Probe::state (engine).stageHeld[0][0];
    // 100 samples at +3.5 dBFS with ratio 100 give a reduction of about 3.64 dB, which held takes
    // on the first sample and keeps.
    ASSERT_GT (held, 3.0);

    // A silent sample at a new rate: held decays from where it stood with the new release coefficient.
    Probe::processStage (engine, 0, 0.0, 0.0, outL, outR, 96000.0, 1.0, { -0.15, 100.0, 0.1, 50.0, 0.5 }, false);
    // Silence adds no reduction, so held becomes cR x held, with cR computed for the new rate. The
    // rate change recomputes coefficients but leaves held and smoothed where they stood.
    EXPECT_NEAR (Probe::state (engine).stageHeld[0][0], std::exp (-1000.0 / (96000.0 * 50.0)) * held, 1e-12);
}

//==============================================================================
namespace
{
/** The gain computer written out naively, step by step, for one gain computer and both channels. */
struct NaiveGainComputer
{
    // Per-channel counterparts of stageHeld, stageSmoothed and stageLastCurve for one gain
    // computer.
    double held[2]{}, smoothed[2]{}, lastCurve[2]{};

    // Normal values pass; zero, -0.0, subnormals, infinities and NaN become +0.0.
    static double flush (double v) { return std::isnormal (v) ? v : 0.0; }
    // 10^(-reduction / 20), computed through exp with ln 10 rounded to float, the value
    // LimiterEngine::ln10 holds.
    static double gainOf (double reduction) { return std::exp ((-reduction / 20.0) * 2.3025851249694824); }

    // Held jumps at once to a larger reduction and otherwise decays toward it by cR. Smoothed
    // follows the unflushed held by cA, so attack shapes the rise and release the fall.
    void detect (int ch, double red, double cA, double cR)
    {
        double h = cR * held[ch] + (1.0 - cR) * red;
        h = red > h ? red : h;
        const double s = cA * smoothed[ch] + (1.0 - cA) * h;
        held[ch] = flush (h);
        smoothed[ch] = flush (s);
    }

    // Drive is applied before measuring. The slow flag is one for both channels and set by either.
    // The linked reduction is the larger of the two. Each channel stores its curve output for the
    // next call.
    void stage (double inL, double inR, double& outL, double& outR, double fs, double inGain, double threshold, double ratio, double attack, double release, double knee)
    {
        // The extra 0.01 keeps the knee width positive, so a knee of 0 still has a 0.01 dB soft
        // region.
        const double w = knee + 0.01;
        const double x[2] = { inL * inGain, inR * inGain };
        const double t = flush (threshold);
        double level[2], y[2];
        bool slow = false;

        for (int ch = 0; ch < 2; ++ch)
        {
            // Only an exact zero takes -160 dB; a subnormal sample gives its true, very low level.
            level[ch] = flush (x[ch] == 0.0 ? -160.0 : 20.0 * std::log10 (std::fabs (x[ch])));
            const double d = level[ch] - t;

            if (2.0 * d < -w)
            {
                y[ch] = level[ch];
            }
            else if (2.0 * std::fabs (d) <= w)
            {
                // Quadratic knee: at d = -W/2 it adds nothing. At d = W/2 it gives level - (1 -
                // 1/ratio) x W/2 = t + d/ratio, which meets the line above the knee.
                y[ch] = flush (level[ch] + (1.0 / ratio - 1.0) * ((d + w / 2.0) * (d + w / 2.0)) / (2.0 * w));
                // The rule fires only in the inner part of the knee, where 2|d| <= 1.8, and only
                // while the curve output is not falling.
                slow = slow || (2.0 * std::fabs (d) <= 1.8 && y[ch] >= lastCurve[ch]);
            }
            else
            {
                y[ch] = flush (t + d / ratio);
            }
        }

        const double cA = slow ? std::exp (-1000.0 / ((2.0 * attack) * fs)) : std::exp (-1000.0 / (fs * attack));
        const double cR = std::exp (-1000.0 / (fs * release));
        // Linking: both channels are driven by the larger reduction, so the quieter one follows
        // the louder.
        const double red = std::max (level[0] - y[0], level[1] - y[1]);
        double* out[2] = { &outL, &outR };

        for (int ch = 0; ch < 2; ++ch)
        {
            detect (ch, red, cA, cR);
            double g = gainOf (smoothed[ch]);

            // A gain above 1 comes only from a negative smoothed reduction, and it is kept only
            // when ratio < 1.
            if (g >= 1.0 && ratio >= 1.0)
                g = 1.0;

            *out[ch] = g * x[ch];
            lastCurve[ch] = y[ch];
        }
    }

    // A fixed curve: threshold -0.1 dB, width 0.01 dB and ratio 100, where 0.99 is 1 - 1/100 and
    // 0.02 is 2W. Inputs are flushed first, the floor raises only the measured magnitude, and the
    // gain is not clamped.
    void ceiling (double inL, double inR, double& outL, double& outR, double fs, double attack, double release, bool useFloor, double peakFloor)
    {
        const double x[2] = { flush (inL), flush (inR) };
        double reduction[2];

        for (int ch = 0; ch < 2; ++ch)
        {
            const double m = useFloor ? std::max (peakFloor, std::fabs (x[ch])) : std::fabs (x[ch]);
            // The zero test looks at the sample, not the floored magnitude, so silence stays at
            // -160 dB with the floor on.
            const double level = flush (x[ch] == 0.0 ? -160.0 : 20.0 * std::log10 (m));
            const double d = level + 0.1;
            double y;

            if (2.0 * d < -0.01)
                y = level;
            else if (2.0 * std::fabs (d) <= 0.01)
                y = flush (level - 0.99 * ((d + 0.005) * (d + 0.005)) / 0.02);
            else
                y = flush (d / 100.0 - 0.1);

            reduction[ch] = level - y;
        }

        const double red = std::max (reduction[0], reduction[1]);
        const double cA = std::exp (-1000.0 / (fs * attack)), cR = std::exp (-1000.0 / (fs * release));
        detect (0, red, cA, cR);
        detect (1, red, cA, cR);
        outL = gainOf (smoothed[0]) * x[0];
        outR = gainOf (smoothed[1]) * x[1];
    }
};
} // namespace

TEST (GainStage, MatchesANaiveReferenceToTheBit)
{
    // Random parameter sets and levels around each knee, slow-attack rule and floor included.
    std::uint32_t seed = 12345u;
    // A 32-bit linear congruential generator. Its top 24 bits divided by 2^24 give a fraction in
    // [0, 1), which is scaled onto [lo, hi).
    const auto uniform = [&seed] (double lo, double hi)
    {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (seed >> 8) / 16777216.0;
    };

    for (int set = 0; set < 40; ++set)
    {
        // Ratios start at 0.8, so some sets run without the clamp; a knee near 0 leaves W near
        // 0.01.
        const double threshold = uniform (-6.0, 1.5), ratio = uniform (0.8, 120.0), knee = uniform (0.0, 3.0);
        const double attack = uniform (0.001, 20.0), release = uniform (0.05, 200.0);
        const double inGain = uniform (0.5, 4.0);
        const double fs = set % 2 == 0 ? 48000.0 : 44100.0;
        const double ceilingAttack = uniform (0.001, 20.0), ceilingRelease = uniform (0.1, 3500.0);

        LimiterEngine engine;
        NaiveGainComputer stage, ceiling;

        for (int n = 0; n < 400; ++n)
        {
            // centre is the input whose driven level equals the threshold. From 0.5 to 1.6 times
            // centre spans about -6 to +4 dB around the threshold, crossing each knee edge.
            const double centre = amplitudeOfDb (threshold) / inGain;
            // Every seventh left sample is exactly 0, to take the -160 dB path; every third right
            // sample copies the left.
            const double inL = centre * uniform (0.5, 1.6) * (n % 7 == 0 ? 0.0 : 1.0);
            const double inR = n % 3 == 0 ? inL : centre * uniform (0.5, 1.6);

            double oL = 0.0, oR = 0.0, eL = 0.0, eR = 0.0;
            // Stage 2 and the ceiling share one engine but keep separate state fields, so each
            // naive model runs beside its own part.
            Probe::processStage (engine, 2, inL, inR, oL, oR, fs, inGain, { threshold, ratio, attack, release, knee }, false);
            stage.stage (inL, inR, eL, eR, fs, inGain, threshold, ratio, attack, release, knee);
            // ASSERT stops at the first mismatch, and the message names the set and sample where
            // it occurred.
            ASSERT_EQ (bitsOf (oL), bitsOf (eL)) << "set " << set << " sample " << n;
            ASSERT_EQ (bitsOf (oR), bitsOf (eR)) << "set " << set << " sample " << n;

            // Left ceiling inputs from 0.9 to 1.1 fall on both sides of -0.1 dBFS. Every fifth is
            // 0, and every fourth right input copies the left.
            const double cL = uniform (0.9, 1.1) * (n % 5 == 0 ? 0.0 : 1.0), cR = n % 4 == 0 ? cL : uniform (0.5, 2.0);
            // The floor goes up to 1.2, above some inputs, and is on for three samples in every
            // six.
            const LimiterEngine::Floor floor { uniform (0.0, 1.2), n % 6 < 3 };
            Probe::processCeiling (engine, cL, cR, oL, oR, fs, { ceilingAttack, ceilingRelease }, false, floor);
            ceiling.ceiling (cL, cR, eL, eR, fs, ceilingAttack, ceilingRelease, floor.useFloor, floor.peakFloor);
            ASSERT_EQ (bitsOf (oL), bitsOf (eL)) << "ceiling, set " << set << " sample " << n;
            ASSERT_EQ (bitsOf (oR), bitsOf (eR)) << "ceiling, set " << set << " sample " << n;
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            // The final states must match as well, so a difference that never reached an output is
            // still caught.
            EXPECT_EQ (bitsOf (Probe::state (engine).stageHeld[ch][2]), bitsOf (stage.held[ch]));
            EXPECT_EQ (bitsOf (Probe::state (engine).stageSmoothed[ch][2]), bitsOf (stage.smoothed[ch]));
            EXPECT_EQ (bitsOf (Probe::state (engine).stageLastCurve[ch][2]), bitsOf (stage.lastCurve[ch]));
            EXPECT_EQ (bitsOf (Probe::state (engine).ceilingHeld[ch]), bitsOf (ceiling.held[ch]));
            EXPECT_EQ (bitsOf (Probe::state (engine).ceilingSmoothed[ch]), bitsOf (ceiling.smoothed[ch]));
        }
    }
}

TEST (GainStage, NonNormalCurveOutputsAndStatesBecomeZero)
{
    LimiterEngine engine;
    double outL = 0.0, outR = 0.0;

    // A ratio so small that the curve above the knee overflows to infinity.
    Probe::processStage (engine, 0, 1.0, 1.0, outL, outR, sampleRate, 1.0, { -10.0, 1e-308, 0.1, 0.1, 0.5 }, false);
    // Threshold -10 and input 0 dB give d = 10, above the knee. The curve is then -10 + 10 /
    // 1e-308, which overflows to infinity and is stored as 0 in both channels.
    EXPECT_EQ (Probe::state (engine).stageLastCurve[0][0], 0.0);
    EXPECT_EQ (Probe::state (engine).stageLastCurve[1][0], 0.0);

    // Detector states decaying out of the normal range are stored as 0.
    Probe::state (engine).stageHeld[0][1] = Probe::state (engine).ceilingHeld[0] = 1.05 * DBL_MIN;
    Probe::state (engine).stageSmoothed[0][1] = Probe::state (engine).ceilingSmoothed[0] = 0.0;
    Probe::processStage (engine, 1, 0.0, 0.0, outL, outR, sampleRate, 1.0, { -0.15, 100.0, 0.1, 0.1, 0.5 }, true);
    Probe::processCeiling (engine, 0.0, 0.0, outL, outR, sampleRate, { 15.0, 0.2 }, true);

    // Smoothed, computed from that subnormal held, is subnormal too and is stored as 0.
    EXPECT_EQ (Probe::state (engine).stageHeld[0][1], 0.0);
    EXPECT_EQ (Probe::state (engine).stageSmoothed[0][1], 0.0);
    EXPECT_EQ (Probe::state (engine).ceilingHeld[0], 0.0);
    EXPECT_EQ (Probe::state (engine).ceilingSmoothed[0], 0.0);
}
