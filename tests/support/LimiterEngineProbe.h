#pragma once

#include <LimiterEngine.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

/** The unit tests' view of the engine's building blocks: its state, and each gain stage,
    ceiling and crossover section called on its own, as the chains call them. */
struct LimiterEngineProbe
{
    using Pair = LimiterEngine::Pair;
    using State = LimiterEngine::State;
    using StageSettings = LimiterEngine::StageSettings;
    using CeilingSettings = LimiterEngine::CeilingSettings;
    using Floor = LimiterEngine::Floor;

    static State& state (LimiterEngine& e) { return e.state; }
    static const State& state (const LimiterEngine& e) { return e.state; }
    static double sampleRate (const LimiterEngine& e) { return e.sampleRate; }
    static bool mono (const LimiterEngine& e) { return e.mono; }

    /** One call of gain stage `stage` at this sample rate, in mono or stereo. Like the chains'
        own variables, outR keeps its value in mono. */
    static void processStage (LimiterEngine& e, int stage, double inL, double inR, double& outL, double& outR, double sampleRate, double inputGain, const StageSettings& settings, bool mono)
    {
        useBlock (e, sampleRate, mono);
        write (e.processStage (stage, { inL, inR }, inputGain, settings), outL, outR, mono);
    }

    static void processCeiling (LimiterEngine& e, double inL, double inR, double& outL, double& outR, double sampleRate, const CeilingSettings& settings, bool mono, Floor floor = {})
    {
        useBlock (e, sampleRate, mono);
        write (e.processCeiling ({ inL, inR }, settings, floor), outL, outR, mono);
    }

    static void processFinalCeiling (LimiterEngine& e, double inL, double inR, double& outL, double& outR, double sampleRate, const CeilingSettings& settings, bool mono)
    {
        useBlock (e, sampleRate, mono);
        write (e.processFinalCeiling ({ inL, inR }, settings), outL, outR, mono);
    }

    static double filterSample (LimiterEngine& e, int section, int channel, double x) { return e.filterSample (section, channel, x); }

private:
    static void useBlock (LimiterEngine& e, double sampleRate, bool mono)
    {
        e.sampleRate = sampleRate;
        e.mono = mono;
    }

    static void write (Pair out, double& outL, double& outR, bool mono)
    {
        outL = out.left;

        if (! mono)
            outR = out.right;
    }
};

namespace kelvra::test
{
using Probe = LimiterEngineProbe;

/** One double field of the engine, seen as a flat run of values. */
struct FieldView
{
    std::string name;
    const double* values;
    std::size_t count;
};

template <std::size_t N>
FieldView view (const char* name, const double (&a)[N])
{
    return { name, a, N };
}

template <std::size_t N, std::size_t M>
FieldView view (const char* name, const double (&a)[N][M])
{
    return { name, a[0], N * M };
}

/** Every field of the engine's state, in declaration order. */
inline std::vector<FieldView> stateFields (const LimiterEngine& engine)
{
    const auto& e = Probe::state (engine);
#define KELVRA_FIELD(f) view (#f, e.f)
    return { KELVRA_FIELD (stageSmoothed),
             KELVRA_FIELD (stageHeld),
             KELVRA_FIELD (stageLastCurve),
             KELVRA_FIELD (ceilingSmoothed),
             KELVRA_FIELD (ceilingHeld),
             KELVRA_FIELD (hpB0),
             KELVRA_FIELD (hpB1),
             KELVRA_FIELD (hpB2),
             KELVRA_FIELD (hpA1),
             KELVRA_FIELD (hpA2),
             KELVRA_FIELD (hpX1),
             KELVRA_FIELD (hpX2),
             KELVRA_FIELD (hpY1),
             KELVRA_FIELD (hpY2),
             KELVRA_FIELD (stageAttackMsKey),
             KELVRA_FIELD (stageReleaseMsKey),
             KELVRA_FIELD (stageAttackCoef),
             KELVRA_FIELD (stageReleaseCoef),
             KELVRA_FIELD (ceilingAttackMsKey),
             KELVRA_FIELD (ceilingReleaseMsKey),
             KELVRA_FIELD (ceilingAttackCoef),
             KELVRA_FIELD (ceilingReleaseCoef),
             KELVRA_FIELD (stageSampleRateKey),
             KELVRA_FIELD (ceilingSampleRateKey) };
#undef KELVRA_FIELD
}

inline std::uint64_t bitsOf (double v)
{
    std::uint64_t b;
    std::memcpy (&b, &v, sizeof b);
    return b;
}

/** Names of the fields in which two engines' states differ in any bit. */
inline std::vector<std::string> differingFields (const LimiterEngine& a, const LimiterEngine& b)
{
    std::vector<std::string> names;
    const auto fa = stateFields (a);
    const auto fb = stateFields (b);

    for (std::size_t f = 0; f < fa.size(); ++f)
        for (std::size_t i = 0; i < fa[f].count; ++i)
            if (bitsOf (fa[f].values[i]) != bitsOf (fb[f].values[i]))
                names.push_back (fa[f].name + "[" + std::to_string (i) + "]");

    return names;
}
} // namespace kelvra::test
