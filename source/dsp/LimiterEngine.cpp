#include "LimiterEngine.h"

#include <algorithm>

// Inlines the gain computers into processSample so that their constant settings fold; the arithmetic is unchanged.
#if defined(__GNUC__)
#define KELVRA_FLATTEN __attribute__ ((flatten))
#else
#define KELVRA_FLATTEN
#endif

namespace
{
using StageSettings = LimiterEngine::StageSettings;
using CeilingSettings = LimiterEngine::CeilingSettings;

//==============================================================================
// The chains: their gain stages and ceilings. Every stage's output gain is 1; the input gain
// is the drive or the safe gain where a chain names it, else 1.
//
//   normal        ceiling (floor) -> stage 0 -> stage 1
//   Safe          ceiling (floor) -> stage 0, fed with the safe gain
//   Turbo         drive -> 50 Hz split, low band -> stage 1 -> + high band -> waveshaper -> stage 2 -> final ceiling
//   Turbo + Safe  as Turbo, with stage 0 (fed with the drive) first and the waveshaper's output times 0.7

//                                           threshold  ratio   attack                       release   knee
constexpr StageSettings normalStage0       { -0.15,     100.0,  0.1,                         0.1,      0.5 };
constexpr StageSettings normalStage1       { -0.15,     49.5,   0.001,                       0.1,      0.5 };
constexpr StageSettings safeStage0         { -0.15,     100.0,  0.001,                       3.3,      1.0 };
constexpr StageSettings turboSafeStage0    { 1.5,       100.0,  LimiterEngine::fastAttackMs, 3500.0,   1.0 };
constexpr StageSettings turboLowBandStage1 { -0.1,      3.0,    5.0,                         15.0,     1.0 };
constexpr StageSettings turboStage2        { -0.3,      20.0,   LimiterEngine::fastAttackMs, 0.1,      1.0 };

//                                          attack  release
constexpr CeilingSettings normalCeiling   { 15.0,   LimiterEngine::fastReleaseMs };
constexpr CeilingSettings safeCeiling     { 15.0,   3500.0 };
constexpr CeilingSettings finalCeiling    { 0.001,  0.1 };

// The crossover's Butterworth Q: the single-precision value of 0.7071068, widened to double.
constexpr double crossoverQ = 0.7071068286895752;

//==============================================================================
/** Recomputes a user's coefficients only when its times or the sample rate changed. The keys
    are compared exactly: a user called with alternating times recomputes at every change and
    keeps its coefficients otherwise (a NaN rate counts as a change). */
void refreshCoefficients (double sampleRate,
                          double attackMs,
                          double releaseMs,
                          double& sampleRateKey,
                          double& attackMsKey,
                          double& releaseMsKey,
                          double& attackCoef,
                          double& releaseCoef) noexcept
{
    const bool rateChanged = sampleRate != sampleRateKey;
    sampleRateKey = sampleRate;

    if (attackMs != attackMsKey || rateChanged)
        attackCoef = LimiterEngine::timeCoef (attackMs, sampleRate);

    attackMsKey = attackMs;

    if (releaseMs != releaseMsKey || rateChanged)
        releaseCoef = LimiterEngine::timeCoef (releaseMs, sampleRate);

    releaseMsKey = releaseMs;
}

/** Advances one channel's held and smoothed reduction; the applied reduction follows held with the attack time. */
void detect (double reduction, double attackCoef, double releaseCoef, double& held, double& smoothed) noexcept
{
    const double newHeld = std::max (reduction, releaseCoef * held + (1.0 - releaseCoef) * reduction);
    const double newSmoothed = attackCoef * smoothed + (1.0 - attackCoef) * newHeld;
    held = LimiterEngine::flush (newHeld);
    smoothed = LimiterEngine::flush (newSmoothed);
}

/** The stage's static soft-knee curve; sets slowAttack when the level is inside the knee's
    inner 1.8 dB and the curve output has not fallen since the previous call. */
double stageCurve (double level, double threshold, double ratio, double kneeWidth, double lastCurve, bool& slowAttack) noexcept
{
    const double d = level - threshold;

    if (2.0 * d < -kneeWidth)
        return level;

    if (2.0 * std::fabs (d) <= kneeWidth)
    {
        const double k = d + kneeWidth / 2.0;
        const double y = LimiterEngine::flush (level + (1.0 / ratio - 1.0) * (k * k) / (2.0 * kneeWidth));

        if (2.0 * std::fabs (d) <= 1.8 && y >= lastCurve)
            slowAttack = true;

        return y;
    }

    return LimiterEngine::flush (threshold + d / ratio);
}

/** The ceiling's static curve: threshold -0.1 dBFS, ratio 100, knee 0.01 dB. */
double ceilingCurve (double level) noexcept
{
    const double d = level + 0.1;

    if (2.0 * d < -0.01)
        return level;

    if (2.0 * std::fabs (d) <= 0.01)
    {
        const double k = d + 0.005;
        return LimiterEngine::flush (level - 0.99 * (k * k) / 0.02);
    }

    return LimiterEngine::flush (d / 100.0 - 0.1);
}
} // namespace

//==============================================================================
void LimiterEngine::reset() noexcept
{
    state = {};
}

void LimiterEngine::startBlock (double newSampleRate, bool isMono) noexcept
{
    sampleRate = newSampleRate;
    mono = isMono;
    updateCrossover (crossoverHz);
}

//==============================================================================
LimiterEngine::Pair LimiterEngine::processStage (int stage, Pair in, double inputGain, const StageSettings& settings) noexcept
{
    auto& s = state;
    refreshCoefficients (sampleRate,
                         settings.attackMs,
                         settings.releaseMs,
                         s.stageSampleRateKey[stage],
                         s.stageAttackMsKey[stage],
                         s.stageReleaseMsKey[stage],
                         s.stageAttackCoef[stage],
                         s.stageReleaseCoef[stage]);

    const double kneeWidth = settings.kneeDb + 0.01;
    const double threshold = flush (settings.thresholdDb);
    bool slowAttack = false;

    // The inputs are not flushed: every caller passes a sanitised or computed sample.
    const double xL = in.left * inputGain;
    const double levelL = flush (levelDb (xL));
    const double curveL = stageCurve (levelL, threshold, settings.ratio, kneeWidth, s.stageLastCurve[0][stage], slowAttack);
    double reduction = levelL - curveL;

    double xR = 0.0, curveR = 0.0;

    if (! mono)
    {
        xR = in.right * inputGain;
        const double levelR = xR == xL ? levelL : flush (levelDb (xR)); // equal samples, equal levels: one log10
        curveR = stageCurve (levelR, threshold, settings.ratio, kneeWidth, s.stageLastCurve[1][stage], slowAttack);
        reduction = std::max (reduction, levelR - curveR);
    }

    // While the curve output inside the knee is rising or steady, the attack time doubles for
    // this call; the cached coefficient stays.
    const double attackCoef = slowAttack ? std::exp (-1000.0 / ((2.0 * settings.attackMs) * sampleRate))
                                         : s.stageAttackCoef[stage];
    const double releaseCoef = s.stageReleaseCoef[stage];

    detect (reduction, attackCoef, releaseCoef, s.stageHeld[0][stage], s.stageSmoothed[0][stage]);
    double gainL = dbToGain (s.stageSmoothed[0][stage]);

    if (gainL >= 1.0 && settings.ratio >= 1.0)
        gainL = 1.0;

    Pair out { gainL * xL, 0.0 };
    s.stageLastCurve[0][stage] = curveL;

    if (mono)
    {
        s.stageHeld[1][stage] = 0.0;
        s.stageSmoothed[1][stage] = 0.0;
        return out;
    }

    detect (reduction, attackCoef, releaseCoef, s.stageHeld[1][stage], s.stageSmoothed[1][stage]);

    // Linked channels usually carry the same reduction: reuse the left gain then (same value, same bits).
    double gainR = s.stageSmoothed[1][stage] == s.stageSmoothed[0][stage] ? gainL
                                                                          : dbToGain (s.stageSmoothed[1][stage]);

    if (gainR >= 1.0 && settings.ratio >= 1.0)
        gainR = 1.0;

    out.right = gainR * xR;
    s.stageLastCurve[1][stage] = curveR;
    return out;
}

LimiterEngine::Pair LimiterEngine::processCeiling (Pair in, const CeilingSettings& settings, Floor floor) noexcept
{
    return runCeiling (ceilingIndex, in, settings, floor);
}

LimiterEngine::Pair LimiterEngine::processFinalCeiling (Pair in, const CeilingSettings& settings) noexcept
{
    return runCeiling (finalCeilingIndex, in, settings, {});
}

LimiterEngine::Pair LimiterEngine::runCeiling (int cacheIndex, Pair in, const CeilingSettings& settings, Floor floor) noexcept
{
    auto& s = state;
    refreshCoefficients (sampleRate,
                         settings.attackMs,
                         settings.releaseMs,
                         s.ceilingSampleRateKey[cacheIndex],
                         s.ceilingAttackMsKey[cacheIndex],
                         s.ceilingReleaseMsKey[cacheIndex],
                         s.ceilingAttackCoef[cacheIndex],
                         s.ceilingReleaseCoef[cacheIndex]);

    const auto reductionOf = [floor] (double x) noexcept
    {
        if (x == 0.0)
            return 0.0; // -160 dB whatever the floor: far below the knee

        const double magnitude = floor.useFloor ? std::max (floor.peakFloor, std::fabs (x)) : std::fabs (x);

        // Under -0.17 dBFS the curve returns the level itself, so the reduction is exactly 0 without a log10.
        if (magnitude < 0.98)
            return 0.0;

        const double level = flush (20.0 * std::log10 (magnitude));
        return level - ceilingCurve (level);
    };

    const double xL = flush (in.left);
    double reduction = reductionOf (xL);
    double xR = 0.0;

    if (! mono)
    {
        xR = flush (in.right);

        if (xR != xL)
            reduction = std::max (reduction, reductionOf (xR));
    }

    const double attackCoef = s.ceilingAttackCoef[cacheIndex];
    const double releaseCoef = s.ceilingReleaseCoef[cacheIndex];

    // The reduction is never negative, so the gain never exceeds 1: no clamp.
    detect (reduction, attackCoef, releaseCoef, s.ceilingHeld[0], s.ceilingSmoothed[0]);
    const double gainL = dbToGain (s.ceilingSmoothed[0]);
    Pair out { gainL * xL, 0.0 };

    if (mono)
    {
        s.ceilingHeld[1] = 0.0;
        s.ceilingSmoothed[1] = 0.0;
        return out;
    }

    detect (reduction, attackCoef, releaseCoef, s.ceilingHeld[1], s.ceilingSmoothed[1]);
    const double gainR = s.ceilingSmoothed[1] == s.ceilingSmoothed[0] ? gainL : dbToGain (s.ceilingSmoothed[1]);
    out.right = gainR * xR;
    return out;
}

//==============================================================================
void LimiterEngine::setHighPass (double cutoffHz, double q, int section, int channel) noexcept
{
    const double w = cutoffHz * 6.283185307179586 / sampleRate;
    const double c = std::cos (w);
    const double s = std::sin (w);
    const double alpha = s / (q + q);
    const double n = 1.0 / (alpha + 1.0);
    const double a1 = (c * -2.0) * n;
    const double a2 = (1.0 - alpha) * n;
    const double b0 = ((c + 1.0) * n) * 0.5;

    state.hpB0[channel][section] = b0;
    state.hpB1[channel][section] = b0 * -2.0;
    state.hpB2[channel][section] = b0;
    state.hpA1[channel][section] = a1;
    state.hpA2[channel][section] = a2;
}

void LimiterEngine::updateCrossover (double cutoffHz) noexcept
{
    // Two Butterworth sections in cascade: a fourth-order Linkwitz-Riley high-pass. In mono
    // channel 1 keeps the coefficients it had.
    setHighPass (cutoffHz, crossoverQ, 0, 0);
    setHighPass (cutoffHz, crossoverQ, 1, 0);

    if (mono)
        return;

    setHighPass (cutoffHz, crossoverQ, 0, 1);
    setHighPass (cutoffHz, crossoverQ, 1, 1);
}

double LimiterEngine::filterSample (int section, int channel, double x) noexcept
{
    auto& s = state;
    double& x1 = s.hpX1[channel][section];
    double& x2 = s.hpX2[channel][section];
    double& y1 = s.hpY1[channel][section];
    double& y2 = s.hpY2[channel][section];

    x = flush (x);
    const double y = flush (x * s.hpB0[channel][section] + x1 * s.hpB1[channel][section] + s.hpB2[channel][section] * x2
                            - y1 * s.hpA1[channel][section] - s.hpA2[channel][section] * y2);

    x2 = x1;
    y2 = y1;
    x1 = x;
    y1 = y;
    return y;
}

double LimiterEngine::saturate (double s) noexcept
{
    const double magnitude = std::fabs (s);

    if (magnitude > 0.01)
        return (std::pow (magnitude, 1.2) / magnitude) * s + s;

    return s;
}

//==============================================================================
LimiterEngine::Pair LimiterEngine::limiterChain (Pair x, const Controls& controls, Floor floor) noexcept
{
    const Pair driven { x.left * controls.drive, x.right * controls.drive };

    if (! controls.safe)
    {
        const auto limited = processCeiling (driven, normalCeiling, floor);
        return processStage (1, processStage (0, limited, 1.0, normalStage0), 1.0, normalStage1);
    }

    const auto limited = processCeiling (driven, safeCeiling, floor);
    return processStage (0, limited, controls.safeGain, safeStage0);
}

LimiterEngine::Pair LimiterEngine::turboChain (Pair x, const Controls& controls) noexcept
{
    // With Safe, stage 0 limits the driven signal at +1.5 dBFS with a 3.5 s release.
    const Pair driven = controls.safe ? processStage (0, x, controls.drive, turboSafeStage0)
                                      : Pair { x.left * controls.drive, x.right * controls.drive };

    // The 50 Hz split. The low band is the complement of the high band, and only the left
    // channel's is formed: both channels get the left low band back, so the right output
    // carries the left channel's bass and its own highs. Both channels' sections advance, in
    // mono too, where the right result is then discarded.
    const double highL = filterSample (1, 0, filterSample (0, 0, driven.left));
    const double highR = filterSample (1, 1, filterSample (0, 1, driven.right));
    const double lowL = driven.left - highL;

    const auto low = processStage (1, { lowL, lowL }, 1.0, turboLowBandStage1);

    Pair shaped { saturate (low.left + highL), mono ? 0.0 : saturate (low.right + highR) };

    if (controls.safe)
        shaped = { shaped.left * 0.7, shaped.right * 0.7 };

    return processFinalCeiling (processStage (2, shaped, 1.0, turboStage2), finalCeiling);
}

KELVRA_FLATTEN void LimiterEngine::processSample (double inL, double inR, double& outL, double& outR, const Controls& controls, Floor floor) noexcept
{
    const Pair x { sanitise (inL), sanitise (inR) };
    const auto result = controls.turbo ? turboChain (x, controls) : limiterChain (x, controls, floor);

    // Zero first, so that the left result survives when both outputs are one sample.
    outR = 0.0;
    outL = result.left;

    if (! mono)
        outR = result.right;

    // Monitor divides out the drive only; the safe gain and the Turbo shaping stay.
    if (controls.monitor)
    {
        outL = outL / controls.drive;

        if (! mono)
            outR = outR / controls.drive;
    }
}
