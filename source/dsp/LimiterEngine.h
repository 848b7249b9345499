#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

/** The sample-by-sample gain core of Kelvra: soft-knee gain stages and two ceilings that share
    one detector, chained four ways (normal, Safe, Turbo, Turbo with Safe), and the 50 Hz
    crossover of the Turbo chains.

    Call startBlock before every block and processSample for every sample pair of it; reset
    clears every detector, filter and coefficient cache. The state is a fixed set of doubles
    held in the object: nothing allocates, locks or calls anything virtual, so every operation
    may run on the audio thread.

    Levels and gain reductions are in dB relative to full scale (a reduction is positive when
    it attenuates), times in milliseconds, gains linear. Channel 0 is the left channel.
*/
class LimiterEngine final
{
public:
    static constexpr double crossoverHz = 50.0;
    static constexpr double fastAttackMs = 0.01;  // the attack of Turbo's stage 2 and of Turbo-with-Safe's stage 0
    static constexpr double fastReleaseMs = 0.2;  // the release of the normal chain's ceiling
    static constexpr double levelSmoothingMs = 14.0; // the smoothing of the block levels behind the ceiling's floor

    /** The controls of one sample. */
    struct Controls
    {
        double drive = 1.0;    // Level's drive, 0 to +18 dB, as a gain (see driveGain)
        double safeGain = 1.0; // Level's extra gain of the Safe chain, 0 to +6 dB (see safeGainOf)
        bool turbo = false;
        bool safe = false;
        bool monitor = false; // divides the output by the drive
    };

    /** While useFloor is set, the first ceiling measures a non-zero sample at no less than the
        linear amplitude peakFloor. */
    struct Floor
    {
        double peakFloor = 0.0;
        bool useFloor = false;
    };

    /** The settings of a soft-knee gain stage and of a ceiling; the chains are tables of
        these (LimiterEngine.cpp). */
    struct StageSettings
    {
        double thresholdDb, ratio, attackMs, releaseMs, kneeDb; // dBFS, ratio, ms, ms, dB
    };

    struct CeilingSettings
    {
        double attackMs, releaseMs; // the threshold is -0.1 dBFS, the ratio 100
    };

    LimiterEngine() noexcept = default;

    /** Clears every detector, filter and coefficient cache. */
    void reset() noexcept;

    /** Readies the engine for a block at this sample rate: stores the rate and designs the
        crossover, for channel 0 only in mono. */
    void startBlock (double sampleRate, bool mono) noexcept;

    /** Runs one sample pair through the chain that controls.turbo and controls.safe choose,
        then applies Monitor. In mono only outL is written, so outL and outR may name the
        same sample. The inputs are taken by value: in-place buffers are safe. */
    void processSample (double inL, double inR, double& outL, double& outR, const Controls& controls, Floor floor) noexcept;

    //==============================================================================
    // Numeric conventions of every operation.

    /** The natural logarithm of 10 in single precision, widened to double: every dB-to-gain
        conversion of the plug-in uses this value, not the double-precision one. */
    static constexpr double ln10 = 2.3025851249694824;

    /** The drive of a Level from 0 to 1: 0 to +18 dB. */
    static double driveGain (double level) noexcept { return std::exp (((level * 18.0) / 20.0) * ln10); }

    /** The Safe chain's extra gain of a Level from 0 to 1: 0 to +6 dB. */
    static double safeGainOf (double level) noexcept { return std::exp (((level * 6.0) / 20.0) * ln10); }

    /** v when v is a normal number, otherwise 0 (zero, subnormal, infinite, NaN). Classifies
        by the exponent bits, whatever the thread's floating-point mode. */
    static double flush (double v) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        const std::uint64_t exponent = (bits >> 52) & 0x7ff; // 0: zero or subnormal, 0x7ff: infinite or NaN
        return exponent - 1 < 0x7fe ? v : 0.0;
    }

    /** An input sample as the chains take it: 0 when it is not a normal number or its
        magnitude is 100000 or more. */
    static double sanitise (double x) noexcept
    {
        x = flush (x);
        return std::fabs (x) >= 100000.0 ? 0.0 : x;
    }

    /** -160 for an exact zero, otherwise 20 log10 |x|. */
    static double levelDb (double x) noexcept { return x == 0.0 ? -160.0 : 20.0 * std::log10 (std::fabs (x)); }

    /** The gain of a reduction of r dB. */
    static double dbToGain (double r) noexcept { return std::exp ((-r / 20.0) * ln10); }

    /** The one-pole coefficient of a time constant of ms milliseconds at sampleRate Hz. */
    static double timeCoef (double ms, double sampleRate) noexcept { return std::exp (-1000.0 / (sampleRate * ms)); }

    /** The Turbo waveshaper: s plus the signed 1.2th power of s above 0.01, else s. */
    static double saturate (double s) noexcept;

private:
    friend struct LimiterEngineProbe; // the unit tests' view of the stages and the state

    static constexpr int numChannels = 2;
    static constexpr int numStages = 3;
    static constexpr int numSections = 2;
    static constexpr int numCeilings = 2;

    // The coefficient caches of the ceilings.
    static constexpr int finalCeilingIndex = 0;
    static constexpr int ceilingIndex = 1;

    /** A sample pair; in mono only the left value counts. */
    struct Pair
    {
        double left = 0.0, right = 0.0;
    };

    /** Everything reset clears; all 0 at construction. */
    struct State
    {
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

        // Coefficient caches: the times and sample rate the coefficients were last computed for.
        double stageAttackMsKey[numStages];
        double stageReleaseMsKey[numStages];
        double stageAttackCoef[numStages];
        double stageReleaseCoef[numStages];

        double ceilingAttackMsKey[numCeilings];
        double ceilingReleaseMsKey[numCeilings];
        double ceilingAttackCoef[numCeilings];
        double ceilingReleaseCoef[numCeilings];

        double stageSampleRateKey[numStages];
        double ceilingSampleRateKey[numCeilings];
    };

    // In mono each operation processes the left channel only: the right result is 0 and the
    // right channel's detector states are set to 0.
    Pair processStage (int stage, Pair in, double inputGain, const StageSettings& settings) noexcept;
    Pair processCeiling (Pair in, const CeilingSettings& settings, Floor floor) noexcept;
    Pair processFinalCeiling (Pair in, const CeilingSettings& settings) noexcept;
    Pair runCeiling (int cacheIndex, Pair in, const CeilingSettings& settings, Floor floor) noexcept;

    void setHighPass (double cutoffHz, double q, int section, int channel) noexcept;
    void updateCrossover (double cutoffHz) noexcept;
    double filterSample (int section, int channel, double x) noexcept;

    Pair limiterChain (Pair x, const Controls& controls, Floor floor) noexcept;
    Pair turboChain (Pair x, const Controls& controls) noexcept;

    State state {};
    double sampleRate = 0.0;
    bool mono = false;
};
