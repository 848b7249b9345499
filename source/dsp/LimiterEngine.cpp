#include "LimiterEngine.h"

#include <algorithm>
#include <iterator>

// Inlines the gain computers into processSample so that their constant arguments fold; the arithmetic is unchanged.
#if defined(__GNUC__)
#define KELVRA_FLATTEN __attribute__ ((flatten))
#else
#define KELVRA_FLATTEN
#endif

namespace
{
template <typename Array>
void clearArray (Array& a) noexcept
{
    std::fill (std::begin (a), std::end (a), 0.0);
}

template <typename Array2D>
void clearArray2D (Array2D& a) noexcept
{
    for (auto& row : a)
        clearArray (row);
}
} // namespace

LimiterEngine::LimiterEngine() noexcept
{
    peakFloor = 0.0;
    useFloor = false;
    reset();
}

void LimiterEngine::reset() noexcept
{
    clearArray2D (stageSmoothed);
    clearArray2D (stageHeld);
    clearArray2D (stageLastCurve);

    clearArray (ceilingSmoothed);
    clearArray (ceilingHeld);

    clearArray2D (hpB0);
    clearArray2D (hpB1);
    clearArray2D (hpB2);
    clearArray2D (hpA1);
    clearArray2D (hpA2);

    clearArray2D (hpX1);
    clearArray2D (hpX2);
    clearArray2D (hpY1);
    clearArray2D (hpY2);

    clearArray (stageAttackMsKey);
    clearArray (stageReleaseMsKey);
    clearArray (stageAttackCoef);
    clearArray (stageReleaseCoef);

    clearArray (ceilingAttackMsKey);
    clearArray (ceilingReleaseMsKey);
    clearArray (ceilingAttackCoef);
    clearArray (ceilingReleaseCoef);

    clearArray (stageSampleRateKey);
    clearArray (ceilingSampleRateKey);
}

//==============================================================================
namespace
{
/** Recomputes a user's coefficients only when its times or the sample rate changed. */
void refreshCoefficients (double sampleRate,
                          double attackMs,
                          double releaseMs,
                          double& sampleRateKey,
                          double& attackMsKey,
                          double& releaseMsKey,
                          double& attackCoef,
                          double& releaseCoef) noexcept
{
    const bool rateChanged = sampleRate != sampleRateKey; // a NaN on either side counts as a change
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
void LimiterEngine::processStage (int stage,
                                  double inL,
                                  double inR,
                                  double& outL,
                                  double& outR,
                                  double sampleRate,
                                  double inputGain,
                                  double outputGain,
                                  double thresholdDb,
                                  double ratio,
                                  double attackMs,
                                  double releaseMs,
                                  double kneeDb,
                                  bool mono) noexcept
{
    refreshCoefficients (sampleRate,
                         attackMs,
                         releaseMs,
                         stageSampleRateKey[stage],
                         stageAttackMsKey[stage],
                         stageReleaseMsKey[stage],
                         stageAttackCoef[stage],
                         stageReleaseCoef[stage]);

    const double kneeWidth = kneeDb + 0.01;
    const double threshold = flush (thresholdDb);
    bool slowAttack = false;

    const double xL = inL * inputGain;
    const double levelL = flush (levelDb (xL));
    const double curveL = stageCurve (levelL, threshold, ratio, kneeWidth, stageLastCurve[0][stage], slowAttack);
    double reduction = levelL - curveL;

    double xR = 0.0, curveR = 0.0;

    if (! mono)
    {
        xR = inR * inputGain;
        const double levelR = xR == xL ? levelL : flush (levelDb (xR)); // equal samples, equal levels: one log10
        curveR = stageCurve (levelR, threshold, ratio, kneeWidth, stageLastCurve[1][stage], slowAttack);
        reduction = std::max (reduction, levelR - curveR);
    }

    // While the curve output inside the knee is rising or steady, the attack time doubles for this call.
    const double attackCoef = slowAttack ? std::exp (-1000.0 / ((2.0 * attackMs) * sampleRate))
                                         : stageAttackCoef[stage];
    const double releaseCoef = stageReleaseCoef[stage];

    detect (reduction, attackCoef, releaseCoef, stageHeld[0][stage], stageSmoothed[0][stage]);
    double gainL = dbToGain (stageSmoothed[0][stage]);

    if (gainL >= 1.0 && ratio >= 1.0)
        gainL = 1.0;

    outL = (gainL * outputGain) * xL;
    stageLastCurve[0][stage] = curveL;

    if (mono)
    {
        stageHeld[1][stage] = 0.0;
        stageSmoothed[1][stage] = 0.0;
        return;
    }

    detect (reduction, attackCoef, releaseCoef, stageHeld[1][stage], stageSmoothed[1][stage]);

    // Linked channels usually carry the same reduction: reuse the left gain then (same value, same bits).
    double gainR = stageSmoothed[1][stage] == stageSmoothed[0][stage] ? gainL
                                                                      : dbToGain (stageSmoothed[1][stage]);

    if (gainR >= 1.0 && ratio >= 1.0)
        gainR = 1.0;

    outR = (gainR * outputGain) * xR;
    stageLastCurve[1][stage] = curveR;
}

void LimiterEngine::processCeiling (double inL,
                                    double inR,
                                    double& outL,
                                    double& outR,
                                    double sampleRate,
                                    double attackMs,
                                    double releaseMs,
                                    bool mono) noexcept
{
    runCeiling (ceilingIndex, useFloor, inL, inR, outL, outR, sampleRate, attackMs, releaseMs, mono);
}

void LimiterEngine::processFinalCeiling (double inL,
                                         double inR,
                                         double& outL,
                                         double& outR,
                                         double sampleRate,
                                         double attackMs,
                                         double releaseMs,
                                         bool mono) noexcept
{
    runCeiling (finalCeilingIndex, false, inL, inR, outL, outR, sampleRate, attackMs, releaseMs, mono);
}

void LimiterEngine::runCeiling (int cacheIndex,
                                bool withFloor,
                                double inL,
                                double inR,
                                double& outL,
                                double& outR,
                                double sampleRate,
                                double attackMs,
                                double releaseMs,
                                bool mono) noexcept
{
    refreshCoefficients (sampleRate,
                         attackMs,
                         releaseMs,
                         ceilingSampleRateKey[cacheIndex],
                         ceilingAttackMsKey[cacheIndex],
                         ceilingReleaseMsKey[cacheIndex],
                         ceilingAttackCoef[cacheIndex],
                         ceilingReleaseCoef[cacheIndex]);

    const double floor = peakFloor;
    const auto reductionOf = [withFloor, floor] (double x) noexcept
    {
        if (x == 0.0)
            return 0.0; // -160 dB whatever the floor: far below the knee

        const double magnitude = withFloor ? std::max (floor, std::fabs (x)) : std::fabs (x);

        // Under -0.17 dBFS the curve returns the level itself, so the reduction is exactly 0 without a log10.
        if (magnitude < 0.98)
            return 0.0;

        const double level = flush (20.0 * std::log10 (magnitude));
        return level - ceilingCurve (level);
    };

    const double xL = flush (inL);
    double reduction = reductionOf (xL);
    double xR = 0.0;

    if (! mono)
    {
        xR = flush (inR);

        if (xR != xL)
            reduction = std::max (reduction, reductionOf (xR));
    }

    const double attackCoef = ceilingAttackCoef[cacheIndex];
    const double releaseCoef = ceilingReleaseCoef[cacheIndex];

    detect (reduction, attackCoef, releaseCoef, ceilingHeld[0], ceilingSmoothed[0]);
    const double gainL = dbToGain (ceilingSmoothed[0]);
    outL = gainL * xL;

    if (mono)
    {
        ceilingHeld[1] = 0.0;
        ceilingSmoothed[1] = 0.0;
        return;
    }

    detect (reduction, attackCoef, releaseCoef, ceilingHeld[1], ceilingSmoothed[1]);
    const double gainR = ceilingSmoothed[1] == ceilingSmoothed[0] ? gainL : dbToGain (ceilingSmoothed[1]);
    outR = gainR * xR;
}

//==============================================================================
void LimiterEngine::setHighPass (double cutoffHz, double q, double sampleRate, int section, int channel) noexcept
{
    const double w = cutoffHz * 6.283185307179586 / sampleRate;
    const double c = std::cos (w);
    const double s = std::sin (w);
    const double alpha = s / (q + q);
    const double n = 1.0 / (alpha + 1.0);
    const double a1 = (c * -2.0) * n;
    const double a2 = (1.0 - alpha) * n;
    const double b0 = ((c + 1.0) * n) * 0.5;

    hpB0[channel][section] = b0;
    hpB1[channel][section] = b0 * -2.0;
    hpB2[channel][section] = b0;
    hpA1[channel][section] = a1;
    hpA2[channel][section] = a2;
}

void LimiterEngine::updateCrossover (double sampleRate, bool mono, double cutoffHz) noexcept
{
    // Two Butterworth sections in cascade: a fourth-order Linkwitz-Riley high-pass.
    constexpr double q = 0.7071068286895752;

    setHighPass (cutoffHz, q, sampleRate, 0, 0);
    setHighPass (cutoffHz, q, sampleRate, 1, 0);

    if (mono)
        return;

    setHighPass (cutoffHz, q, sampleRate, 0, 1);
    setHighPass (cutoffHz, q, sampleRate, 1, 1);
}

double LimiterEngine::filterSample (int section, int channel, double x) noexcept
{
    double& x1 = hpX1[channel][section];
    double& x2 = hpX2[channel][section];
    double& y1 = hpY1[channel][section];
    double& y2 = hpY2[channel][section];

    x = flush (x);
    const double y = flush (x * hpB0[channel][section] + x1 * hpB1[channel][section] + hpB2[channel][section] * x2
                            - y1 * hpA1[channel][section] - hpA2[channel][section] * y2);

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
KELVRA_FLATTEN void LimiterEngine::processSample (double inL,
                                                  double inR,
                                                  double& outL,
                                                  double& outR,
                                                  double sampleRate,
                                                  double drive,
                                                  double safeGain,
                                                  double fastAttackMs,
                                                  double fastReleaseMs,
                                                  bool mono,
                                                  bool turbo,
                                                  bool safe,
                                                  bool monitor) noexcept
{
    const auto sanitise = [] (double x) noexcept
    {
        x = flush (x);
        return std::fabs (x) >= 100000.0 ? 0.0 : x;
    };

    const double xL = sanitise (inL);
    const double xR = sanitise (inR);

    // Right-channel results stay 0 in mono, where the gain computers leave them unwritten.
    double rL = 0.0, rR = 0.0;

    if (! turbo)
    {
        const double pL = xL * drive;
        const double pR = xR * drive;
        double cL = 0.0, cR = 0.0;

        if (! safe)
        {
            double s0L = 0.0, s0R = 0.0;
            processCeiling (pL, pR, cL, cR, sampleRate, 15.0, fastReleaseMs, mono);
            processStage (0, cL, cR, s0L, s0R, sampleRate, 1.0, 1.0, -0.15, 100.0, 0.1, 0.1, 0.5, mono);
            processStage (1, s0L, s0R, rL, rR, sampleRate, 1.0, 1.0, -0.15, 49.5, 0.001, 0.1, 0.5, mono);
        }
        else
        {
            processCeiling (pL, pR, cL, cR, sampleRate, 15.0, 3500.0, mono);
            processStage (0, cL, cR, rL, rR, sampleRate, safeGain, 1.0, -0.15, 100.0, 0.001, 3.3, 1.0, mono);
        }
    }
    else
    {
        double pL = 0.0, pR = 0.0;

        if (safe)
        {
            // Limits the driven signal at +1.5 dBFS with a 3.5 s release.
            processStage (0, xL, xR, pL, pR, sampleRate, drive, 1.0, 1.5, 100.0, fastAttackMs, 3500.0, 1.0, mono);
        }
        else
        {
            pL = xL * drive;
            pR = xR * drive;
        }

        // The 50 Hz split: the low band is the complement of the high band, and only the left one is formed.
        // Both channels' sections advance, in mono too, where the right result is then discarded.
        const double hpL = filterSample (1, 0, filterSample (0, 0, pL));
        const double hpR = filterSample (1, 1, filterSample (0, 1, pR));
        const double lowL = pL - hpL;

        double s1L = 0.0, s1R = 0.0;
        processStage (1, lowL, lowL, s1L, s1R, sampleRate, 1.0, 1.0, -0.1, 3.0, 5.0, 15.0, 1.0, mono);

        double wL = saturate (s1L + hpL);
        double wR = mono ? 0.0 : saturate (s1R + hpR);

        if (safe)
        {
            wL = wL * 0.7;
            wR = wR * 0.7;
        }

        double s2L = 0.0, s2R = 0.0;
        processStage (2, wL, wR, s2L, s2R, sampleRate, 1.0, 1.0, -0.3, 20.0, fastAttackMs, 0.1, 1.0, mono);
        processFinalCeiling (s2L, s2R, rL, rR, sampleRate, 0.001, 0.1, mono);
    }

    // Zero first, so that the left result survives when both outputs are one sample.
    outR = 0.0;
    outL = rL;

    if (! mono)
        outR = rR;

    // Monitor divides out the drive only; the safe gain and the Turbo shaping stay.
    if (monitor)
    {
        outL = outL / drive;

        if (! mono)
            outR = outR / drive;
    }
}
