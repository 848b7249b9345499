#pragma once

#include "LimiterEngine.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kelvra::test
{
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

/** Every double field of the engine except peakFloor, in declaration order. */
inline std::vector<FieldView> stateFields (const LimiterEngine& e)
{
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

/** Names of the fields in which two engines differ in any bit (peakFloor and useFloor included). */
inline std::vector<std::string> differingFields (const LimiterEngine& a, const LimiterEngine& b)
{
    std::vector<std::string> names;
    const auto fa = stateFields (a);
    const auto fb = stateFields (b);

    for (std::size_t f = 0; f < fa.size(); ++f)
        for (std::size_t i = 0; i < fa[f].count; ++i)
            if (bitsOf (fa[f].values[i]) != bitsOf (fb[f].values[i]))
            {
                names.push_back (fa[f].name + "[" + std::to_string (i) + "]");
            }

    if (bitsOf (a.peakFloor) != bitsOf (b.peakFloor))
        names.push_back ("peakFloor");

    if (a.useFloor != b.useFloor)
        names.push_back ("useFloor");

    return names;
}

/** A deterministic stereo test signal: a few partials per channel, peaks near the given amplitude. */
inline double testSignal (int channel, int n, double sampleRate, double amplitude)
{
    const double t = n / sampleRate;
    const double twoPi = 6.283185307179586;
    const double detune = channel == 0 ? 1.0 : 1.13;
    return amplitude
           * (0.5 * std::sin (twoPi * 55.0 * detune * t)
              + 0.3 * std::sin (twoPi * 440.0 * detune * t + channel)
              + 0.2 * std::sin (twoPi * 3150.0 * detune * t));
}

/** 10^(db / 20) in double precision: an input sample whose level is db dBFS. */
inline double amplitudeOfDb (double db)
{
    return std::pow (10.0, db / 20.0);
}
} // namespace kelvra::test
