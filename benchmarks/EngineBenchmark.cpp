// LimiterEngine::processSample per chain on the stereo 48 kHz demo programme at Level 0.75, next to
// the bare log10 and exp calls the chain makes per stereo frame.
//
// Calls per stereo frame (one level and one gain per channel and gain computer; a level of an
// exact zero skips its log10, and the slow-attack rule adds an exp on some frames):
//   normal:       ceiling + stages 0, 1           6 log10, 6 exp
//   Safe:         ceiling + stage 0               4 log10, 4 exp
//   Turbo:        stages 1, 2 + final ceiling     6 log10, 6 exp (+ 2 pow in the waveshaper)
//   Turbo + Safe: stages 0, 1, 2 + final ceiling  8 log10, 8 exp (+ 2 pow in the waveshaper)

#include <LimiterEngine.h>
#include <LoudnessFloor.h>
#include <TestSignals.h>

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

const double drive = LimiterEngine::driveGain (level);
const double safeGain = LimiterEngine::safeGainOf (level);

/** The demo programme at -1 dBFS, with the floor the processor would hand the engine at
    each frame (512-sample blocks). */
struct Programme
{
    std::vector<double> left, right;
    std::vector<LimiterEngine::Floor> floors;

    Programme()
    {
        auto material = signals::makeProgramme (sampleRate, (double) programmeFrames / sampleRate, 0.8912509381337456);
        left = std::move (material.left);
        right = std::move (material.right);

        LimiterEngine::Controls controls;
        controls.drive = drive;
        LoudnessFloor floor;
        floor.prepare (sampleRate);

        for (int start = 0; start < programmeFrames; start += 512)
        {
            const double* channels[] = { left.data() + start, right.data() + start };
            floor.measureBlock (channels, 2, 512, false, controls);

            for (int n = start; n < start + 512; ++n)
                floors.push_back (floor.next());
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

    LimiterEngine::Controls controls;
    controls.drive = drive;
    controls.safeGain = safeGain;
    controls.turbo = turbo;
    controls.safe = safe;

    const auto run = [&] (int frames)
    {
        engine.startBlock (sampleRate, false);

        for (int i = 0; i < frames; ++i)
        {
            const auto n = (std::size_t) position;
            engine.processSample (p.left[n], p.right[n], outL, outR, controls, p.floors[n]);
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
