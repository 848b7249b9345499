#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** The sample-by-sample gain core of Kelvra: soft-knee gain stages, two ceilings
    sharing one detector, a 50 Hz crossover and the four signal chains.

    A plain class with a fixed set of double-precision state held in the object:
    no base, no virtual operations, no heap memory. Every operation runs on the
    audio thread and allocates nothing, locks nothing and calls nothing virtual.

    Levels and gain reductions are in dB relative to full scale (a reduction is
    positive when it attenuates), times in milliseconds, gains linear. Index 0 of
    a channel dimension is the left channel, 1 the right channel.
*/
class LimiterEngine final
{
public:
    static constexpr int numChannels = 2;
    static constexpr int numStages = 3;
    static constexpr int numSections = 2;
    static constexpr int numCeilings = 2;

    /** Index of each ceiling's coefficient cache. */
    static constexpr int finalCeilingIndex = 0;
    static constexpr int ceilingIndex = 1;

    //==============================================================================
    // State, in this order; every field is 0 (false) after construction.

    double stageSmoothed[numChannels][numStages];  // attack-smoothed reduction per channel and stage, dB
    double stageHeld[numChannels][numStages];      // release-held reduction per channel and stage, dB
    double stageLastCurve[numChannels][numStages]; // static-curve output at the stage's previous call, dB

    double ceilingSmoothed[numChannels]; // shared by processCeiling and processFinalCeiling, dB
    double ceilingHeld[numChannels];     // shared in the same way, dB

    // High-pass biquad coefficients of the crossover, [channel][section].
    double hpB0[numChannels][numSections];
    double hpB1[numChannels][numSections];
    double hpB2[numChannels][numSections];
    double hpA1[numChannels][numSections];
    double hpA2[numChannels][numSections];

    // Crossover memories, [channel][section]: previous input, the one before, previous output, the one before.
    double hpX1[numChannels][numSections];
    double hpX2[numChannels][numSections];
    double hpY1[numChannels][numSections];
    double hpY2[numChannels][numSections];

    double stageAttackMsKey[numStages];
    double stageReleaseMsKey[numStages];
    double stageAttackCoef[numStages];
    double stageReleaseCoef[numStages];

    // Index 0: processFinalCeiling, index 1: processCeiling.
    double ceilingAttackMsKey[numCeilings];
    double ceilingReleaseMsKey[numCeilings];
    double ceilingAttackCoef[numCeilings];
    double ceilingReleaseCoef[numCeilings];

    double stageSampleRateKey[numStages];
    double ceilingSampleRateKey[numCeilings];

    double peakFloor; // linear amplitude; processCeiling measures a non-zero sample at no less than this while useFloor is set
    bool useFloor;

    //==============================================================================
    /** peakFloor = 0, useFloor = false, then reset(). */
    LimiterEngine() noexcept;

    /** Sets every field except peakFloor and useFloor to 0. */
    void reset() noexcept;

    //==============================================================================
    // Gain stages and ceilings. In mono only the left channel is processed: the right
    // output is left unwritten and the right channel's detector states are set to 0.

    /** One sample of the soft-knee gain stage `stage` (0 to 2). */
    void processStage (int stage,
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
                       bool mono) noexcept;

    /** One sample of the linked ceiling limiter (-0.1 dBFS, ratio 100), with the optional floor. */
    void processCeiling (double inL,
                         double inR,
                         double& outL,
                         double& outR,
                         double sampleRate,
                         double attackMs,
                         double releaseMs,
                         bool mono) noexcept;

    /** As processCeiling, without the floor and with its own coefficient cache. */
    void processFinalCeiling (double inL,
                              double inR,
                              double& outL,
                              double& outR,
                              double sampleRate,
                              double attackMs,
                              double releaseMs,
                              bool mono) noexcept;

    //==============================================================================
    // Crossover and signal chains.

    /** Stores the cookbook high-pass coefficients of one section of one channel. */
    void setHighPass (double cutoffHz, double q, double sampleRate, int section, int channel) noexcept;

    /** Designs both sections of channel 0, and of channel 1 unless mono. */
    void updateCrossover (double sampleRate, bool mono, double cutoffHz) noexcept;

    /** One direct-form-I step of a section; returns its output and advances its memories. */
    double filterSample (int section, int channel, double x) noexcept;

    /** The Turbo waveshaper: s plus the signed 1.2th power of s above 0.01, else s. */
    static double saturate (double s) noexcept;

    /** Processes one sample pair through the chain chosen by turbo and safe, then Monitor.
        In mono outL and outR may refer to the same sample; only the left result is written. */
    void processSample (double inL,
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
                        bool monitor) noexcept;

    //==============================================================================
    // Numeric conventions shared by every operation.

    /** The natural logarithm of 10 in single precision, widened to double. */
    static constexpr double ln10 = 2.3025851249694824;

    /** v when v is a normal number, otherwise 0 (zero, subnormal, infinite, NaN).
        Classifies by the exponent bits, whatever the thread's floating-point mode. */
    static double flush (double v) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        const std::uint64_t exponent = (bits >> 52) & 0x7ff; // 0: zero or subnormal, 0x7ff: infinite or NaN
        return exponent - 1 < 0x7fe ? v : 0.0;
    }

    /** -160 for an exact zero, otherwise 20 log10 |x|. */
    static double levelDb (double x) noexcept
    {
        return x == 0.0 ? -160.0 : 20.0 * std::log10 (std::fabs (x));
    }

    /** The gain of a reduction of r dB: exp ((-r / 20) ln10). */
    static double dbToGain (double r) noexcept
    {
        return std::exp ((-r / 20.0) * ln10);
    }

    /** The one-pole coefficient of a time constant of ms milliseconds at sampleRate Hz. */
    static double timeCoef (double ms, double sampleRate) noexcept
    {
        return std::exp (-1000.0 / (sampleRate * ms));
    }

private:
    void runCeiling (int cacheIndex,
                     bool withFloor,
                     double inL,
                     double inR,
                     double& outL,
                     double& outR,
                     double sampleRate,
                     double attackMs,
                     double releaseMs,
                     bool mono) noexcept;
};
