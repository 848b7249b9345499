#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Deterministic signals in plain C++, shared by the tests, the benchmarks and the render tool.
namespace signals
{
    struct Programme
    {
        std::vector<double> left, right;
    };

    namespace detail
    {
        constexpr double twoPi = 6.283185307179586;

        // A fixed linear congruential generator, so that every run gives the same noise.
        class Noise
        {
        public:
            double next() noexcept
            {
                state = state * 1664525u + 1013904223u;
                return (double) (state >> 8) * (2.0 / 16777216.0) - 1.0;
            }

        private:
            std::uint32_t state = 0x4B454C56u;
        };

        inline double kick (double t) noexcept
        {
            // The pitch falls from 120 Hz to 45 Hz; the phase is the integral of that sweep.
            const auto phase = twoPi * (45.0 * t + 75.0 * 0.03 * (1.0 - std::exp (-t / 0.03)));
            return std::sin (phase) * std::exp (-t / 0.22);
        }

        inline double bassNote (int beat) noexcept
        {
            const double notes[] = { 41.2, 41.2, 55.0, 49.0, 41.2, 61.7, 55.0, 36.7 };
            return notes[beat % 8];
        }
    }

    // `seconds` of drums-and-bass-like stereo programme at 120 bpm (a pitch-swept kick on every
    // beat, a snare on beats two and four, panned off-beat hi-hats and a filtered sawtooth bass
    // line) at `sampleRate`, scaled so that its sample peak is `peak`.
    inline Programme makeProgramme (double sampleRate, double seconds, double peak)
    {
        using namespace detail;

        const auto numFrames = (size_t) std::max (0.0, std::round (sampleRate * seconds));
        const auto beatSeconds = 0.5;
        const auto bassSmoothing = std::exp (-twoPi * 300.0 / sampleRate);

        Programme programme { std::vector<double> (numFrames), std::vector<double> (numFrames) };
        Noise noise;
        double previousNoise = 0.0, bass = 0.0, bassPhase = 0.0;

        for (size_t i = 0; i < numFrames; ++i)
        {
            const auto time = (double) i / sampleRate;
            const auto beat = (int) (time / beatSeconds);
            const auto sinceBeat = time - beat * beatSeconds;
            const auto sinceEighth = std::fmod (sinceBeat, beatSeconds * 0.5);

            const auto white = noise.next();
            const auto bright = white - previousNoise;
            previousNoise = white;

            const auto drum = kick (sinceBeat);
            const auto snare = beat % 2 == 1 ? (0.6 * white + 0.5 * std::sin (twoPi * 190.0 * sinceBeat)) * std::exp (-sinceBeat / 0.07) : 0.0;
            const auto hat = 0.25 * bright * std::exp (-sinceEighth / 0.012);

            bassPhase = std::fmod (bassPhase + bassNote (beat) / sampleRate, 1.0);
            bass = bass * bassSmoothing + (2.0 * bassPhase - 1.0) * (1.0 - bassSmoothing);
            const auto bassLine = 1.6 * bass * (0.55 + 0.45 * std::exp (-sinceBeat / 0.15));

            const auto hatOnLeft = (int) (time / (beatSeconds * 0.5)) % 2 == 0;

            programme.left[i] = drum + bassLine + 0.9 * snare + hat * (hatOnLeft ? 1.0 : 0.4);
            programme.right[i] = drum + bassLine + snare + hat * (hatOnLeft ? 0.4 : 1.0);
        }

        double largest = 0.0;

        for (size_t i = 0; i < numFrames; ++i)
            largest = std::max ({ largest, std::abs (programme.left[i]), std::abs (programme.right[i]) });

        if (largest > 0.0)
        {
            for (size_t i = 0; i < numFrames; ++i)
            {
                programme.left[i] = programme.left[i] / largest * peak;
                programme.right[i] = programme.right[i] / largest * peak;
            }
        }

        return programme;
    }

    // Sample n of a stereo test tone: three partials per channel (the right one detuned by a
    // ninth and phase-shifted), with peaks near `amplitude`.
    inline double partials (int channel, int n, double sampleRate, double amplitude) noexcept
    {
        const double t = n / sampleRate;
        const double detune = channel == 0 ? 1.0 : 1.13;
        return amplitude
             * (0.5 * std::sin (detail::twoPi * 55.0 * detune * t)
                + 0.3 * std::sin (detail::twoPi * 440.0 * detune * t + channel)
                + 0.2 * std::sin (detail::twoPi * 3150.0 * detune * t));
    }
}
