// The processor's processBlock (single and double precision) against the engine's bare
// processSample for the same frames: stereo, 48 kHz, 512-sample blocks, Level 0.75, each
// chain. Reports CPU time per second of audio and, at the end, the ratio of the two.

#include <processor/KelvraAudioProcessor.h>

#include <TestSignals.h>

#include <benchmark/benchmark.h>

#include <iomanip>
#include <iostream>
#include <map>
#include <set>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr float level = 0.75f;
    constexpr double programmeSeconds = 10.0;
    // The same key is written by reportCost and read back by SummaryReporter, so both must use
    // this one name.
    const std::string costCounter = "cpu_per_audio_second";

    struct Chain
    {
        const char* name;
        bool turbo, safe;
    };

    // Each entry yields three registered benchmarks in main and one row in the summary table, and
    // its name becomes the suffix of those benchmark names.
    constexpr Chain chains[] = {
        { "normal", false, false },
        { "Safe", false, true },
        { "Turbo", true, false },
        { "Turbo+Safe", true, true },
    };

    template <typename Sample>
    const juce::AudioBuffer<Sample>& programme()
    {
        // Built once per Sample type on the first call. Every later call, and every benchmark
        // using that type, shares the same buffer, so the conversion to Sample stays outside the
        // timed loops.
        static const auto buffer = []
        {
            const auto source = signals::makeProgramme (sampleRate, programmeSeconds, 1.0);
            juce::AudioBuffer<Sample> result (2, (int) source.left.size());

            for (int i = 0; i < result.getNumSamples(); ++i)
            {
                result.setSample (0, i, (Sample) source.left[(size_t) i]);
                result.setSample (1, i, (Sample) source.right[(size_t) i]);
            }

            return result;
        }();

        return buffer;
    }

    // Integer division drops a partial block: 10 s at 48 kHz is 480000 samples, which gives 937
    // full blocks, and the last 256 samples are never played.
    int numBlocks() { return programme<double>().getNumSamples() / blockSize; }

    // CPU seconds per second of audio, shown in ms.
    void reportCost (benchmark::State& state)
    {
        // Sets the counter to the audio seconds one iteration covers, 512 / 48000 ≈ 0.010667 s.
        // The rate flag multiplies by the iteration count and divides by the CPU time, and kInvert
        // flips the result. So at 0.1 ms per block the counter reads 0.0001 / 0.010667 ≈ 0.0094
        // CPU seconds per audio second. The reporter shows that as 9.4 ms.
        state.counters[costCounter] = benchmark::Counter (blockSize / sampleRate,
                                                          benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    template <typename Sample>
    void processBlockCost (benchmark::State& state, Chain chain)
    {
        KelvraAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        // The processor is prepared for the benchmark's rate and block size before the parameters
        // are set, and before any block is processed.
        processor.prepareToPlay (sampleRate, blockSize);
        *processor.parameters().levelParam = level;
        *processor.parameters().turboParam = chain.turbo;
        *processor.parameters().safeParam = chain.safe;

        const auto& source = programme<Sample>();
        juce::AudioBuffer<Sample> block (2, blockSize);
        juce::MidiBuffer midi;
        int blockIndex = 0;

        for (auto _ : state)
        {
            // processBlock works in place, so each iteration copies in a fresh block of source
            // material rather than feeding the previous output back in.
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, source, channel, blockIndex * blockSize, blockSize);

            processor.processBlock (block, midi);
            // Keeps the processed block observable so the call cannot be optimised away.
            benchmark::DoNotOptimize (block.getReadPointer (0));
            // Wraps after block 936 back to the start of the programme.
            blockIndex = (blockIndex + 1) % numBlocks();
        }

        reportCost (state);
    }

    LimiterEngine::Controls controlsOf (const Chain& chain)
    {
        // These are the controls the bare engine receives: drive and safe gain are derived from
        // the same Level as the processor's parameter, and the remaining fields keep their
        // defaults.
        LimiterEngine::Controls controls;
        controls.drive = LimiterEngine::driveGain (level);
        controls.safeGain = LimiterEngine::safeGainOf (level);
        controls.turbo = chain.turbo;
        controls.safe = chain.safe;
        return controls;
    }

    // The floor the processor hands the engine with each frame, so that the bare engine meets
    // the same gain reductions and does the same work.
    std::vector<LimiterEngine::Floor> floorTrace (const LimiterEngine::Controls& controls)
    {
        const auto& source = programme<double>();
        LoudnessFloor floor;
        floor.prepare (sampleRate);
        std::vector<LimiterEngine::Floor> trace;

        // Only full blocks are measured, so the trace holds 937 × 512 = 479744 floors, one for
        // each frame that engineCost reads.
        for (int start = 0; start + blockSize <= source.getNumSamples(); start += blockSize)
        {
            const double* channels[] = { source.getReadPointer (0, start), source.getReadPointer (1, start) };
            // The floor measures a whole block before handing out that block's per-frame values,
            // so the bare engine sees the same floors frame by frame.
            floor.measureBlock (channels, 2, blockSize, false, controls);

            for (int i = 0; i < blockSize; ++i)
                trace.push_back (floor.next());
        }

        return trace;
    }

    void engineCost (benchmark::State& state, Chain chain)
    {
        LimiterEngine engine;
        const auto controls = controlsOf (chain);
        // Called once before timing: it sets the rate and stereo mode and computes the crossover
        // coefficients, so that work stays out of the measured loop.
        engine.startBlock (sampleRate, false);

        const auto& source = programme<double>();
        const auto floors = floorTrace (controls);
        std::vector<double> outL (blockSize), outR (blockSize);
        int blockIndex = 0;

        for (auto _ : state)
        {
            const auto* inL = source.getReadPointer (0, blockIndex * blockSize);
            const auto* inR = source.getReadPointer (1, blockIndex * blockSize);
            // The floor pointer is offset by the same block index as the inputs, so frame i of the
            // block gets floor i.
            const auto* floor = floors.data() + blockIndex * blockSize;

            for (int i = 0; i < blockSize; ++i)
                engine.processSample (inL[i], inR[i], outL[(size_t) i], outR[(size_t) i], controls, floor[i]);

            benchmark::DoNotOptimize (outL.data());
            benchmark::DoNotOptimize (outR.data());
            blockIndex = (blockIndex + 1) % numBlocks();
        }

        reportCost (state);
    }

    // The usual console output, then a table of processBlock's cost relative to the engine's.
    class SummaryReporter final : public benchmark::ConsoleReporter
    {
    public:
        SummaryReporter() : ConsoleReporter (OO_Tabular) {}

        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            // With repetitions the median stands for the benchmark; otherwise its one run.
            for (const auto& run : runs)
            {
                const auto name = run.run_name.str();
                // Mean, stddev and other aggregates are ignored; only the median aggregate or
                // plain iteration runs supply a cost.
                const auto isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";

                // With repetitions, the iteration runs write first and the median then overwrites
                // them and marks the name. Any later plain run for that name is then skipped. The
                // factor 1000 turns seconds into milliseconds.
                if (run.counters.count (costCounter) > 0 && (isMedian || (run.run_type == Run::RT_Iteration && medians.count (name) == 0)))
                    costs[name] = run.counters.at (costCounter).value * 1000.0;

                if (isMedian)
                    medians.insert (name);
            }
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();
            auto& out = GetOutputStream();
            out << "\nCPU ms per second of stereo 48 kHz audio, 512-sample blocks, Level 0.75\n"
                << std::left << std::setw (12) << "chain" << std::right << std::setw (10) << "engine"
                << std::setw (14) << "double" << std::setw (9) << "ratio" << std::setw (14) << "float" << std::setw (9) << "ratio" << "\n"
                << std::fixed << std::setprecision (3);

            for (const auto& chain : chains)
            {
                // operator[] yields 0.0 for a name that never ran, and the check below treats 0.0
                // as absent.
                const auto engine = costs[std::string ("Engine/") + chain.name];
                const auto doubles = costs[std::string ("ProcessBlockDouble/") + chain.name];
                const auto floats = costs[std::string ("ProcessBlockFloat/") + chain.name];

                if (engine <= 0.0 || doubles <= 0.0 || floats <= 0.0)
                    continue; // filtered out of this run

                // Each ratio is the processor cost over the engine cost. For example, an engine at
                // 5.000 ms and double at 5.500 ms prints 1.100x.
                out << std::left << std::setw (12) << chain.name << std::right << std::setw (10) << engine
                    << std::setw (14) << doubles << std::setw (8) << doubles / engine << "x"
                    << std::setw (14) << floats << std::setw (8) << floats / engine << "x\n";
            }

            out << "targets: double within 1.2x, float within 1.3x of the engine\n";
        }

    private:
        std::map<std::string, double> costs;
        std::set<std::string> medians;
    };
}

int main (int argc, char** argv)
{
    // The framework stays initialised for the whole run, including while each processor is
    // constructed.
    juce::ScopedJuceInitialiser_GUI framework;

    for (const auto& chain : chains)
    {
        // Each chain is passed by value to its benchmark function. The three name prefixes here
        // must match the ones Finalize looks up.
        benchmark::RegisterBenchmark ((std::string ("Engine/") + chain.name).c_str(), engineCost, chain);
        benchmark::RegisterBenchmark ((std::string ("ProcessBlockDouble/") + chain.name).c_str(), processBlockCost<double>, chain);
        benchmark::RegisterBenchmark ((std::string ("ProcessBlockFloat/") + chain.name).c_str(), processBlockCost<float>, chain);
    }

    benchmark::Initialize (&argc, argv);

    // Initialize removes the flags the library understands; anything left over is reported and the
    // program exits with 1.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    // The custom reporter prints the usual console output as runs finish, then the summary table
    // in Finalize.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
