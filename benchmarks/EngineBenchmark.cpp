// LimiterEngine::processSample per chain on a stereo 48 kHz programme at Level 0.75, next to
// the bare log10 and exp calls the chain makes per stereo frame.
//
// Calls per stereo frame (one level and one gain per channel and gain computer; a level of an
// exact zero skips its log10, and the slow-attack rule adds an exp on some frames):
//   normal:       ceiling + stages 0, 1           6 log10, 6 exp
//   Safe:         ceiling + stage 0               4 log10, 4 exp
//   Turbo:        stages 1, 2 + final ceiling     6 log10, 6 exp (+ 2 pow in the waveshaper)
//   Turbo + Safe: stages 0, 1, 2 + final ceiling  8 log10, 8 exp (+ 2 pow in the waveshaper)

#include "LimiterEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int programmeFrames = 4 * 48000; // 4 s, looped
constexpr int framesPerIteration = 48000;
constexpr double ln10Single = 2.3025851249694824;
constexpr double level = 0.75;

const double drive = std::exp (((level * 18.0) / 20.0) * ln10Single);
const double safeGain = std::exp (((level * 6.0) / 20.0) * ln10Single);

/** A deterministic drums-and-bass-like stereo mix at 120 bpm, peaks between -6 and 0 dBFS. */
struct Programme
{
    std::vector<double> left, right;
    std::vector<double> peakFloor; // the processor's smoothed block peak, per frame
    std::vector<char> useFloor;

    Programme()
        : left (programmeFrames)
        , right (programmeFrames)
        , peakFloor (programmeFrames)
        , useFloor (programmeFrames)
    {
        const double twoPi = 6.283185307179586;
        const int beat = 24000; // 0.5 s
        std::uint32_t noiseState = 0x12345678u;
        const auto noise = [&noiseState]
        {
            noiseState = noiseState * 1664525u + 1013904223u;
            return static_cast<double> (noiseState >> 8) / 8388608.0 - 1.0;
        };

        double kickPhase = 0.0, snareTone = 0.0, hatHigh = 0.0, hatPrevious = 0.0;

        for (int n = 0; n < programmeFrames; ++n)
        {
            const int inBeat = n % beat;
            const int beatIndex = n / beat;
            const double t = inBeat / sampleRate;

            // Kick on every beat: a falling 90 -> 45 Hz sine with a fast decay.
            kickPhase = inBeat == 0 ? 0.0 : kickPhase + twoPi * (45.0 + 45.0 * std::exp (-t * 30.0)) / sampleRate;
            const double kick = 0.55 * std::exp (-t * 9.0) * std::sin (kickPhase);

            // Snare on beats 2 and 4: noise and a 190 Hz body.
            snareTone = beatIndex % 2 == 1 ? std::sin (twoPi * 190.0 * t) : 0.0;
            const double snareEnvelope = beatIndex % 2 == 1 ? std::exp (-t * 22.0) : 0.0;
            const double snare = snareEnvelope * (0.25 * noise() + 0.15 * snareTone);

            // Hi-hat on every eighth: high-passed noise.
            const double white = noise();
            hatHigh = 0.6 * (hatHigh + white - hatPrevious);
            hatPrevious = white;
            const double hat = 0.12 * std::exp (-((n % (beat / 2)) / sampleRate) * 60.0) * hatHigh;

            // Bass: 55 Hz with two harmonics, following the beat.
            const double bassEnvelope = 0.6 + 0.4 * std::exp (-t * 4.0);
            const double bassPhase = twoPi * 55.0 * n / sampleRate;
            const double bass = 0.3 * bassEnvelope * (std::sin (bassPhase) + 0.3 * std::sin (2.0 * bassPhase) + 0.1 * std::sin (3.0 * bassPhase));

            // A pad, slightly different per side.
            const double pad = 0.05 * std::sin (twoPi * 330.0 * n / sampleRate) + 0.04 * std::sin (twoPi * 523.3 * n / sampleRate);

            left[(std::size_t) n] = kick + bass + 0.9 * snare + 1.1 * hat + pad;
            right[(std::size_t) n] = kick + bass + 1.1 * snare + 0.8 * hat - pad;
        }

        // Peaks at -1 dBFS.
        double programmePeak = 0.0;

        for (int n = 0; n < programmeFrames; ++n)
            programmePeak = std::max (programmePeak, std::max (std::fabs (left[(std::size_t) n]), std::fabs (right[(std::size_t) n])));

        for (int n = 0; n < programmeFrames; ++n)
        {
            left[(std::size_t) n] *= 0.8912509381337456 / programmePeak;
            right[(std::size_t) n] *= 0.8912509381337456 / programmePeak;
        }

        // The processor's floor inputs: block (512 frames) peak and RMS, smoothed with 14 ms.
        const double coef = std::exp (-1000.0 / (sampleRate * 14.0));
        double peakSmoothed = 0.0, rmsSmoothed = 0.0;

        for (int start = 0; start < programmeFrames; start += 512)
        {
            double peak = 0.0, sumL = 0.0, sumR = 0.0;

            for (int n = start; n < start + 512; ++n)
            {
                peak = std::max (peak, std::max (std::fabs (left[(std::size_t) n]), std::fabs (right[(std::size_t) n])));
                sumL += left[(std::size_t) n] * left[(std::size_t) n];
                sumR += right[(std::size_t) n] * right[(std::size_t) n];
            }

            peak *= drive;
            const double rms = (std::sqrt (sumR / 512.0) * drive + std::sqrt (sumL / 512.0) * drive) * 0.5;

            for (int n = start; n < start + 512; ++n)
            {
                peakSmoothed = (1.0 - coef) * peak + coef * peakSmoothed;
                rmsSmoothed = (1.0 - coef) * rms + coef * rmsSmoothed;
                peakFloor[(std::size_t) n] = peakSmoothed;
                useFloor[(std::size_t) n] = rmsSmoothed > 0.5 * peakSmoothed;
            }
        }
    }
};

const Programme& programme()
{
    static const Programme p;
    return p;
}

void processChain (benchmark::State& state, bool turbo, bool safe)
{
    const Programme& p = programme();
    LimiterEngine engine;
    double outL = 0.0, outR = 0.0;
    int position = 0;

    const auto run = [&] (int frames)
    {
        engine.updateCrossover (sampleRate, false, 50.0);

        for (int i = 0; i < frames; ++i)
        {
            const auto n = (std::size_t) position;
            engine.peakFloor = p.peakFloor[n];
            engine.useFloor = p.useFloor[n] != 0;
            engine.processSample (p.left[n], p.right[n], outL, outR, sampleRate, drive, safeGain, 0.01, 0.2, false, turbo, safe, false);
            benchmark::DoNotOptimize (outL);
            benchmark::DoNotOptimize (outR);
            position = position + 1 == programmeFrames ? 0 : position + 1;
        }
    };

    run (programmeFrames); // settle every detector before timing

    for (auto _ : state)
        run (framesPerIteration);

    state.counters["per_frame"] = benchmark::Counter (framesPerIteration,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** The bare calls of one chain: numLevels log10 and numGains exp (and numPows pow) per frame,
    on arguments of the same kind (sample magnitudes, reductions of a few dB). */
void bareCalls (benchmark::State& state)
{
    const int numLevels = (int) state.range (0);
    const int numGains = (int) state.range (1);
    const int numPows = (int) state.range (2);
    const Programme& p = programme();
    int position = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < framesPerIteration; ++i)
        {
            const auto n = (std::size_t) position;
            const double a = std::fabs (p.left[n]) + 1e-3;
            const double b = std::fabs (p.right[n]) + 1e-3;
            double sum = 0.0;

            for (int k = 0; k < numLevels; ++k)
                sum += std::log10 ((k & 1) ? b : a);

            for (int k = 0; k < numGains; ++k)
                sum += std::exp ((-((k & 1) ? b : a) * 3.0 / 20.0) * ln10Single);

            for (int k = 0; k < numPows; ++k)
                sum += std::pow ((k & 1) ? b : a, 1.2);

            benchmark::DoNotOptimize (sum);
            position = position + 1 == programmeFrames ? 0 : position + 1;
        }
    }

    state.counters["per_frame"] = benchmark::Counter (framesPerIteration,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** The same calls as bareCalls, but each channel's calls form one dependency chain, as in the
    engine, where every gain computer's level depends on the previous one's gain: log10 -> exp
    per gain computer, then the waveshaper's pow. */
void bareCallsChained (benchmark::State& state)
{
    const int numComputers = (int) state.range (0);
    const int numPows = (int) state.range (1);
    const Programme& p = programme();
    int position = 0;

    for (auto _ : state)
    {
        for (int i = 0; i < framesPerIteration; ++i)
        {
            const auto n = (std::size_t) position;
            double l = std::fabs (p.left[n]) + 1e-3;
            double r = std::fabs (p.right[n]) + 1e-3;

            // Each call takes the previous call's result, like a stage taking the previous stage's output.
            for (int k = 0; k < numComputers; ++k)
            {
                const double levelL = std::log10 (l);
                const double levelR = std::log10 (r);
                l = std::exp ((levelL * -0.15) * ln10Single) * l;
                r = std::exp ((levelR * -0.15) * ln10Single) * r;
            }

            for (int k = 0; k < numPows / 2; ++k)
            {
                l = std::pow (l, 1.2) + 0.0 * l;
                r = std::pow (r, 1.2) + 0.0 * r;
            }

            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
            position = position + 1 == programmeFrames ? 0 : position + 1;
        }
    }

    state.counters["per_frame"] = benchmark::Counter (framesPerIteration,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE (processChain, normal, false, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processChain, safe, false, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processChain, turbo, true, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (processChain, turbo_safe, true, true)->Unit (benchmark::kMillisecond);

// Arguments: log10 calls, exp calls, pow calls per stereo frame.
BENCHMARK (bareCalls)->ArgNames ({ "log10", "exp", "pow" })->Args ({ 6, 6, 0 })->Args ({ 4, 4, 0 })->Args ({ 8, 8, 0 })->Args ({ 6, 6, 2 })->Args ({ 8, 8, 2 })->Unit (benchmark::kMillisecond);

// Arguments: gain computers per channel (one log10 and one exp each), pow calls per stereo frame.
BENCHMARK (bareCallsChained)->ArgNames ({ "computers", "pow" })->Args ({ 3, 0 })->Args ({ 2, 0 })->Args ({ 3, 2 })->Args ({ 4, 2 })->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
