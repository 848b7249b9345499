// Host-level stress: the built VST3 and VST2 driven the way plug-in validators drive them,
// through the framework's hosting and through the raw format interfaces.

#include <HostedPlugin.h>
#include <SignalSource.h>
#include <StressSupport.h>

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

// Silences deprecation and #warning diagnostics from the VST2 header up to the matching end macro
// at the bottom of the file.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations", "-Wcpp")
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using namespace hosted;
using stress::allClean;

namespace
{
    // Six rates from 22.05 to 192 kHz; RateAndBlockSize crosses each with every block size, and
    // RawLifecycle draws from the same list.
    constexpr double sampleRates[] = { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    // Includes the one-sample block and sizes that are not powers of two.
    constexpr int blockSizes[] = { 1, 17, 64, 512, 4096 };
    // The plug-in's own parameters; the VST3 bypass parameter after them is never automated.
    constexpr int numPluginParameters = 5;
    constexpr int enableIndex = 0;

    std::string channelsName (int channels) { return channels == 1 ? "mono" : "stereo"; }

    // Asks for one input and one output bus of the given width; succeeds only if the layout is
    // accepted and the input count really became that width. The tests call it before
    // prepareToPlay.
    bool useChannels (juce::AudioPluginInstance& plugin, int channels)
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return plugin.setBusesLayout (layout) && plugin.getTotalNumInputChannels() == channels;
    }

    // Sets parameters the way host automation does: any value from 0 to 1. Enable is on
    // four times in five so that most blocks are processed rather than passed through.
    class RandomAutomation final
    {
    public:
        // Holds a reference to the plug-in's parameter array, so the plug-in must outlive the
        // automation.
        RandomAutomation (juce::AudioPluginInstance& pluginToAutomate, int64_t seed)
            : parameters (pluginToAutomate.getParameters()), random (seed)
        {
        }

        void changeOne()
        {
            const auto index = random.nextInt (numPluginParameters);
            // Enable gets 0 with a one-in-five chance and 1 otherwise, so it sits at one end or
            // the other; the others get any value in [0, 1).
            const auto value = index == enableIndex ? (random.nextInt (5) == 0 ? 0.0f : 1.0f) : random.nextFloat();
            // setValue changes the value without calling back the host's listeners, as for a value
            // that comes from the host.
            parameters[index]->setValue (value);
        }

    private:
        const juce::Array<juce::AudioProcessorParameter*>& parameters;
        juce::Random random;
    };

    // Processes the first numSamples samples of the buffer as one block of that length.
    template <typename Sample>
    void processSamples (juce::AudioPluginInstance& plugin, juce::AudioBuffer<Sample>& buffer, int numSamples)
    {
        // A view over the first numSamples samples of the same channel memory, so the output lands
        // in the caller's buffer; numSamples 0 gives an empty block.
        juce::AudioBuffer<Sample> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
        juce::MidiBuffer midi;
        plugin.processBlock (block, midi);
    }

    // Applies the five values in host order, as burstSettings lists them.
    void setParameters (juce::AudioPluginInstance& plugin, const std::array<float, numPluginParameters>& values)
    {
        for (int index = 0; index < numPluginParameters; ++index)
            plugin.getParameters()[index]->setValue (values[(size_t) index]);
    }
}

//==============================================================================
// Every sample rate and block size, mono and stereo, with random automation between blocks,
// then a zero-length block and (VST2) a block larger than announced.
namespace
{
    using RateAndSizeCase = std::tuple<Format, int, double, int>;

    class RateAndBlockSize : public testing::TestWithParam<RateAndSizeCase>
    {
    };

    // Joins format name, channel name, integer rate and block size, e.g. "_stereo_44100Hz_block17"
    // after the format's name.
    std::string rateAndSizeName (const testing::TestParamInfo<RateAndSizeCase>& info)
    {
        const auto [format, channels, sampleRate, blockSize] = info.param;
        return std::string (nameOf (format)) + "_" + channelsName (channels) + "_" + std::to_string ((int) sampleRate) + "Hz_block" + std::to_string (blockSize);
    }

    constexpr double secondsPerCase = 0.5;
}

TEST_P (RateAndBlockSize, OutputStaysCleanUnderAutomation)
{
    const auto [format, channels, sampleRate, blockSize] = GetParam();
    // load gets the rate and size too; prepareToPlay runs again after the layout change so the
    // plug-in is prepared for the layout it will process.
    const auto plugin = load (format, sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    ASSERT_TRUE (useChannels (*plugin, channels));
    plugin->prepareToPlay (sampleRate, blockSize);

    // A VST2 host may send more samples than it announced; the framework's VST2 client
    // processes them in the host's own buffers. Its VST3 client copies every block into
    // scratch space of exactly the announced size, so a VST3 host must keep to that size,
    // as the VST3 interface requires.
    const auto largerBlock = 2 * blockSize + 3;

    // Sized for the larger block so every later fill fits; normal blocks use only its first
    // blockSize samples.
    juce::AudioBuffer<float> buffer (channels, largerBlock);
    auto signal = SignalSource::tone (sampleRate, 0.55);
    // A seed per case that repeats from run to run; 48000 Hz and block 64 give 48000 * 7919 + 64 =
    // 380112064.
    RandomAutomation automation (*plugin, (int64_t) sampleRate * 7919 + blockSize);
    // Seeded with the block size so the change intervals also repeat from run to run.
    juce::Random interval (blockSize);
    // 480 samples at 48 kHz; intervals drawn from [0, 480) average 240 samples, the 5 ms stated
    // below.
    const auto tenMilliseconds = (int) (sampleRate / 100.0);
    int64_t nextChange = 0;

    // 24000 samples at 48 kHz; the last block can run past this by less than one block.
    const auto totalSamples = (int64_t) (sampleRate * secondsPerCase);

    while (signal.getSamplesGiven() < totalSamples)
    {
        // A change every 5 ms of audio on average, and at most one per block.
        if (signal.getSamplesGiven() >= nextChange)
        {
            automation.changeOne();
            // The due time is checked once per block, so a change that falls due inside a block
            // waits for the next one.
            nextChange = signal.getSamplesGiven() + interval.nextInt (tenMilliseconds);
        }

        signal.fill (buffer, blockSize);
        processSamples (*plugin, buffer, blockSize);
        // Stops at the first block allClean rejects and reports how far the signal had got.
        ASSERT_TRUE (allClean (buffer, blockSize)) << "at sample " << signal.getSamplesGiven();
    }

    // A zero-length block, which a host may send between normal ones.
    processSamples (*plugin, buffer, 0);

    if (format == Format::vst2)
    {
        // More samples than announced: 2 * blockSize + 3, e.g. 131 after announcing 64.
        signal.fill (buffer, largerBlock);
        processSamples (*plugin, buffer, largerBlock);
        EXPECT_TRUE (allClean (buffer, largerBlock)) << "block of " << largerBlock << " after announcing " << blockSize;
    }

    // A normal block afterwards shows whether either odd block left bad state behind.
    signal.fill (buffer, blockSize);
    processSamples (*plugin, buffer, blockSize);
    EXPECT_TRUE (allClean (buffer, blockSize)) << "after the zero-length and the larger block";

    plugin->releaseResources();
}

// Two formats, two channel counts, six rates and five sizes: 120 cases.
INSTANTIATE_TEST_SUITE_P (BuiltPlugin,
                          RateAndBlockSize,
                          testing::Combine (testing::ValuesIn (allFormats), testing::Values (1, 2), testing::ValuesIn (sampleRates), testing::ValuesIn (blockSizes)),
                          rateAndSizeName);

//==============================================================================
// Bursts of bad input: the output stays clean and, one second of audio after the burst,
// equals the output of a second instance that got the same input without the burst.
namespace
{
    // Kinds of bad input written into the burst window of the input.
    enum class Burst
    {
        nan,
        positiveInfinity,
        negativeInfinity,
        subnormal,
        hundredThousand,
        mixed
    };

    // Mixed sits last, and badSample's mixed case draws only from the first five entries, so the
    // recursion always ends.
    constexpr Burst allBursts[] = { Burst::nan, Burst::positiveInfinity, Burst::negativeInfinity, Burst::subnormal, Burst::hundredThousand, Burst::mixed };

    // Part of the test name for a burst; the empty string is returned only for a value outside the
    // enum.
    const char* nameOf (Burst burst)
    {
        switch (burst)
        {
            case Burst::nan:              return "NaN";
            case Burst::positiveInfinity: return "PlusInfinity";
            case Burst::negativeInfinity: return "MinusInfinity";
            case Burst::subnormal:        return "Subnormal";
            case Burst::hundredThousand:  return "HundredThousand";
            case Burst::mixed:            return "Mixed";
        }

        return "";
    }

    template <typename Sample>
    Sample badSample (Burst burst, int index)
    {
        using Limits = std::numeric_limits<Sample>;
        // Even indices positive, odd negative, so finite bursts swing between both signs.
        const auto sign = (index % 2 == 0) ? (Sample) 1 : (Sample) -1;

        switch (burst)
        {
            case Burst::nan:              return Limits::quiet_NaN();
            case Burst::positiveInfinity: return Limits::infinity();
            case Burst::negativeInfinity: return -Limits::infinity();
            // Between 1 and 1000 times the smallest subnormal; index 7 gives -8 * denorm_min.
            case Burst::subnormal:        return sign * Limits::denorm_min() * (Sample) (1 + index % 1000);
            case Burst::hundredThousand:  return sign * (Sample) 100000;
            // Cycles through the five plain kinds by index and passes index / 5 on; index 13 picks
            // entry 3, Subnormal, with index 2, giving 3 * denorm_min.
            case Burst::mixed:            return badSample<Sample> (allBursts[index % 5], index / 5);
        }

        return 0;
    }

    // The settings each burst is tried with, as the five parameter values in host order.
    struct Settings
    {
        const char* name;
        std::array<float, numPluginParameters> values;
    };

    // Each burst is tried with all five settings: both Level extremes, Safe, Turbo, and every
    // switch on; Enable stays on so the input is processed.
    const Settings burstSettings[] = {
        { "Level 0", { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
        { "Level 1", { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f } },
        { "Safe", { 1.0f, 0.8f, 0.0f, 1.0f, 0.0f } },
        { "Turbo", { 1.0f, 0.8f, 1.0f, 0.0f, 0.0f } },
        { "Turbo Safe Monitor", { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    };

    using Precision = juce::AudioProcessor::ProcessingPrecision;

    using BurstCase = std::tuple<Format, int, Precision, Burst>;

    class BadInput : public testing::TestWithParam<BurstCase>
    {
    };

    std::string burstName (const testing::TestParamInfo<BurstCase>& info)
    {
        const auto [format, channels, precision, burst] = info.param;
        // Gives e.g. "_mono_double_Subnormal" after the format's name.
        return std::string (hosted::nameOf (format)) + "_" + channelsName (channels) + (precision == juce::AudioProcessor::singlePrecision ? "_float_" : "_double_") + nameOf (burst);
    }

    constexpr double burstRate = 48000.0;
    constexpr int burstBlockSize = 256;
    constexpr int64_t burstStart = 24000;   // 0.5 s of settled processing first
    constexpr int64_t burstLength = 960;    // 20 ms
    constexpr int64_t recoveryTime = 48000; // one second of audio
    // 12000 samples, a quarter second compared after the recovery time.
    constexpr int64_t comparedLength = 12000;

    // Far below anything audible, far above the differences rounding can leave behind.
    constexpr double recoveryTolerance = 1.0e-6;

    // Runs two identically set up instances on the same tone, and only withBurst sees the bad
    // samples; from 24000 + 960 + 48000 = 72960 on, their outputs must agree within
    // recoveryTolerance.
    template <typename Sample>
    void runBurst (Format format, int channels, Burst burst, const Settings& settings)
    {
        SCOPED_TRACE (settings.name);
        // Two separate instances, so any lasting effect of the burst shows as a difference from
        // the reference.
        std::unique_ptr<juce::AudioPluginInstance> plugins[] = { load (format, burstRate, burstBlockSize), load (format, burstRate, burstBlockSize) };
        auto& withBurst = *plugins[0];
        auto& reference = *plugins[1];

        for (auto& plugin : plugins)
        {
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (useChannels (*plugin, channels));

            // Precision is switched before prepareToPlay, so the instance is prepared for the
            // precision it will process in.
            if constexpr (std::is_same_v<Sample, double>)
            {
                ASSERT_TRUE (plugin->supportsDoublePrecisionProcessing());
                plugin->setProcessingPrecision (juce::AudioProcessor::doublePrecision);
            }

            // Settings go in before prepare, so both instances start from the same values.
            setParameters (*plugin, settings.values);
            plugin->prepareToPlay (burstRate, burstBlockSize);
        }

        juce::AudioBuffer<Sample> input (channels, burstBlockSize), output (channels, burstBlockSize), expected (channels, burstBlockSize);
        juce::MidiBuffer midi;
        auto signal = SignalSource::tone (burstRate, 0.55);
        const auto comparedFrom = burstStart + burstLength + recoveryTime;
        double largestDifference = 0.0;

        // Whole blocks until the compared span is covered: 72960 + 12000 = 84960 samples, reached
        // by 332 blocks of 256.
        for (int64_t blockStart = 0; blockStart < comparedFrom + comparedLength; blockStart += burstBlockSize)
        {
            signal.fill (input, burstBlockSize);
            // Both buffers start from the same input because processBlock overwrites them in
            // place.
            expected.makeCopyOf (input);
            output.makeCopyOf (input);

            // Replaces only positions in [burstStart, burstStart + burstLength), which need not
            // line up with blocks: the block at 23808 gets its first bad sample at i = 192. Adding
            // the channel to the index makes a mixed burst differ between channels at the same
            // sample.
            for (int i = 0; i < burstBlockSize; ++i)
                if (const auto position = blockStart + i; position >= burstStart && position < burstStart + burstLength)
                    for (int channel = 0; channel < channels; ++channel)
                        output.setSample (channel, i, badSample<Sample> (burst, (int) (position - burstStart) + channel));

            withBurst.processBlock (output, midi);
            reference.processBlock (expected, midi);
            // Every block of the burst instance must be clean, during the burst as well as after
            // it.
            ASSERT_TRUE (allClean (output, burstBlockSize)) << "block at sample " << blockStart;

            // 72960 is 285 * 256, so the comparison begins exactly at a block boundary.
            if (blockStart >= comparedFrom)
                for (int channel = 0; channel < channels; ++channel)
                    for (int i = 0; i < burstBlockSize; ++i)
                        largestDifference = std::max (largestDifference, std::abs ((double) output.getSample (channel, i) - (double) expected.getSample (channel, i)));
        }

        EXPECT_LE (largestDifference, recoveryTolerance) << "one second after the burst";

        for (auto& plugin : plugins)
            plugin->releaseResources();
    }
}

TEST_P (BadInput, OutputStaysCleanAndRecoversWithinOneSecond)
{
    const auto [format, channels, precision, burst] = GetParam();

    // Each case runs all five settings, each with two fresh instances from runBurst.
    for (const auto& settings : burstSettings)
    {
        if (precision == juce::AudioProcessor::singlePrecision)
            runBurst<float> (format, channels, burst, settings);
        else
            runBurst<double> (format, channels, burst, settings);
    }
}

// Two formats, two channel counts, two precisions and six bursts: 48 cases, each over five
// settings.
INSTANTIATE_TEST_SUITE_P (BuiltPlugin,
                          BadInput,
                          testing::Combine (testing::ValuesIn (allFormats), testing::Values (1, 2), testing::Values (juce::AudioProcessor::singlePrecision, juce::AudioProcessor::doublePrecision), testing::ValuesIn (allBursts)),
                          burstName);

//==============================================================================
// Automation from another thread while blocks are being processed, as a host's automation
// or editor thread does.
namespace
{
    class AutomationDuringBlocks : public testing::TestWithParam<Format>
    {
    };

    std::string formatName (const testing::TestParamInfo<Format>& info) { return hosted::nameOf (info.param); }
}

TEST_P (AutomationDuringBlocks, OutputStaysClean)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 64;
    constexpr int enough = 3000; // blocks (about 4.4 s of audio) and parameter changes

    const auto plugin = load (GetParam(), sampleRate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);

    // Each thread goes on until both have done enough, so that they overlap even where
    // threads take turns (as under valgrind); the deadline only bounds a stuck run.
    std::atomic<int> blocks { 0 }, changes { 0 }, uncleanBlocks { 0 };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
    // Shared by both threads: they stop together once both counts reach enough, or at the deadline
    // if that comes first.
    const auto goOn = [&] { return (blocks < enough || changes < enough) && std::chrono::steady_clock::now() < deadline; };

    std::thread automationThread ([&]
    {
        // Changes parameters without pause while the audio thread is inside processBlock.
        RandomAutomation automation (*plugin, 42);

        while (goOn())
        {
            automation.changeOne();
            ++changes;
        }
    });

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        auto signal = SignalSource::tone (sampleRate, 0.55);

        while (goOn())
        {
            signal.fill (buffer, blockSize);
            processSamples (*plugin, buffer, blockSize);
            // Counted in an atomic and checked only after both threads are joined.
            uncleanBlocks += allClean (buffer, blockSize) ? 0 : 1;
            ++blocks;
        }
    });

    // Resources are released only after both threads have stopped touching the instance.
    audioThread.join();
    automationThread.join();
    plugin->releaseResources();

    EXPECT_EQ (uncleanBlocks.load(), 0);
    // Fails when the deadline cut the run short before both counts were reached.
    EXPECT_GE (blocks.load(), enough);
    EXPECT_GE (changes.load(), enough);
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, AutomationDuringBlocks, testing::ValuesIn (allFormats), formatName);

//==============================================================================
// Lifetime through the format clients: instances loaded and deleted one after another, and
// many alive at once, each processing on a thread of its own.
namespace
{
    using Clock = std::chrono::steady_clock;

    // Deleting an instance cancels its update check, which then stops waiting for the network,
    // and joins its thread; the bound is margin for a loaded machine and for valgrind.
    constexpr auto destructionBound = std::chrono::seconds (5);

    // Holds a format object and the scanned descriptions for the test's whole run, so they outlive
    // the instances each test makes and deletes.
    class HostLifetime : public testing::TestWithParam<Format>
    {
    protected:
        // Creates an instance from the format object and the first description, then prepares it
        // at 48 kHz and 256; a failure is recorded and null returned.
        std::unique_ptr<juce::AudioPluginInstance> create()
        {
            juce::String error;
            auto instance = format->createInstanceFromDescription (*descriptions[0], 48000.0, 256, error);
            EXPECT_NE (instance, nullptr) << error;

            if (instance != nullptr)
                instance->prepareToPlay (48000.0, 256);

            return instance;
        }

        // Returns the first allClean failure with its block number, as a result the caller can
        // assert on or count from a thread.
        static testing::AssertionResult processes (juce::AudioPluginInstance& instance, int numBlocks)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            auto signal = SignalSource::tone (48000.0, 0.55);

            for (int block = 0; block < numBlocks; ++block)
            {
                signal.fill (buffer, 256);
                processSamples (instance, buffer, 256);

                if (auto clean = allClean (buffer, 256); ! clean)
                    return clean << " in block " << block;
            }

            return testing::AssertionSuccess();
        }

        // Times only the destruction; the pointer is null afterwards.
        static Clock::duration timeDeletion (std::unique_ptr<juce::AudioPluginInstance>& instance)
        {
            const auto start = Clock::now();
            instance.reset();
            return Clock::now() - start;
        }

        // Built from the test parameter in the member initialiser, matching the format describe
        // scans.
        std::unique_ptr<juce::AudioPluginFormat> format { GetParam() == Format::vst3 ? (juce::AudioPluginFormat*) new juce::VST3PluginFormat()
                                                                                     : (juce::AudioPluginFormat*) new juce::VSTPluginFormat() };
        // Each test asserts it is not empty before create reads its first entry.
        juce::OwnedArray<juce::PluginDescription> descriptions { describe (GetParam()) };
    };
}

TEST_P (HostLifetime, SixtyFourInstancesOneAfterAnother)
{
    ASSERT_FALSE (descriptions.isEmpty());

    for (int count = 0; count < 64; ++count)
    {
        auto instance = create();
        ASSERT_NE (instance, nullptr);
        EXPECT_TRUE (processes (*instance, 10)) << "instance " << count;
        instance->releaseResources();
        // Each deletion must finish within destructionBound.
        EXPECT_LT (timeDeletion (instance), destructionBound) << "instance " << count;
    }
}

TEST_P (HostLifetime, SixteenInstancesProcessInParallelThreads)
{
    ASSERT_FALSE (descriptions.isEmpty());

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;

    for (int count = 0; count < 16; ++count)
    {
        // All sixteen are created and prepared before any thread starts.
        instances.push_back (create());
        ASSERT_NE (instances.back(), nullptr);
    }

    std::vector<std::thread> audioThreads;
    std::atomic<int> failures { 0 };

    for (auto& instance : instances)
        audioThreads.emplace_back ([&failures, &instance] { failures += processes (*instance, 200) ? 0 : 1; });

    for (auto& thread : audioThreads)
        thread.join();

    EXPECT_EQ (failures.load(), 0);

    for (auto& instance : instances)
    {
        instance->releaseResources();
        // Deleted one by one, only after every thread has joined.
        EXPECT_LT (timeDeletion (instance), destructionBound);
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltPlugin, HostLifetime, testing::ValuesIn (allFormats), formatName);

//==============================================================================
// The raw format interfaces: prepare and release in any order, repeated, and a block before
// anything was prepared. The framework's hosting would filter such calls.
namespace
{
    using namespace Steinberg;

    // One plug-in instance reached through its format's own entry points.
    class RawInstance
    {
    public:
        virtual ~RawInstance() = default;
        virtual void prepare (double sampleRate, int blockSize) = 0;
        virtual void release() = 0;
        virtual void process (float** inputs, float** outputs, int numSamples) = 0;
        // The largest numSamples a test may pass to process after announcing the given size.
        virtual int largestBlock (int announced) const = 0;
    };

    // Opens the VST3 binary directly and takes a host's steps: enter the module, find the audio
    // effect class, create and initialise the component, then query its audio processor. A failed
    // step leaves processor null, which isValid reports.
    class RawVst3 final : public RawInstance
    {
    public:
        RawVst3()
        {
            if (! library.open (KELVRA_VST3_BINARY))
                return;

            auto* getFactory = reinterpret_cast<IPluginFactory* (*) ()> (library.getFunction ("GetPluginFactory"));

            if (getFactory == nullptr || ! enterVst3Module (library))
                return;

            entered = true;
            factory = getFactory();

            if (factory == nullptr)
                return;

            PClassInfo info;

            // Walks every class and creates a component for the one whose category is the audio
            // effect class.
            for (int32 index = 0; index < factory->countClasses(); ++index)
                if (factory->getClassInfo (index, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                    factory->createInstance (info.cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component));

            // initialize gets no host context.
            if (component == nullptr || component->initialize (nullptr) != kResultOk)
                return;

            component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
        }

        // Undoes the constructor in reverse: processor reference, then terminate and release the
        // component, release the factory, and leave the module last.
        ~RawVst3() override
        {
            if (processor != nullptr)
                processor->release();

            if (component != nullptr)
            {
                component->terminate();
                component->release();
            }

            if (factory != nullptr)
                factory->release();

            if (entered)
                exitVst3Module (library);
        }

        bool isValid() const { return processor != nullptr; }

        // Also when already active, so that the plug-in is prepared twice without a release.
        void prepare (double sampleRate, int blockSize) override
        {
            // Realtime 32-bit processing with the announced maximum block size and the sample
            // rate.
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
            processor->setupProcessing (setup);
            component->setActive (true);
            processor->setProcessing (true);
            // Kept for largestBlock.
            announced = blockSize;
        }

        void release() override
        {
            processor->setProcessing (false);
            component->setActive (false);
        }

        // Passes the two channel pointers as one stereo input bus and one stereo output bus
        // straight to process; the other ProcessData fields keep their defaults.
        void process (float** inputs, float** outputs, int numSamples) override
        {
            Vst::AudioBusBuffers inputBus, outputBus;
            inputBus.numChannels = outputBus.numChannels = 2;
            inputBus.channelBuffers32 = inputs;
            outputBus.channelBuffers32 = outputs;

            Vst::ProcessData data;
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = numSamples;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
            processor->process (data);
        }

        // The framework's client sizes its scratch space by the announced maximum, and by
        // 1024 samples before the host has announced one.
        int largestBlock (int) const override { return announced; }

    private:
        juce::DynamicLibrary library;
        bool entered = false;
        IPluginFactory* factory = nullptr;
        Vst::IComponent* component = nullptr;
        Vst::IAudioProcessor* processor = nullptr;
        int announced = 1024;
    };

    // Answers 2400 to the version query, without which VSTPluginMain gives no effect, and 0 to
    // everything else.
    VstIntPtr rawVst2Host (AEffect*, int opcode, int, VstIntPtr, void*, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    class RawVst2 final : public RawInstance
    {
    public:
        // Loads the VST2 binary, creates the effect through VSTPluginMain and opens it; on any
        // failure effect stays null.
        RawVst2()
        {
            if (! library.open (pathOf (Format::vst2)))
                return;

            if (auto* pluginMain = reinterpret_cast<AEffect* (*) (audioMasterCallback)> (library.getFunction ("VSTPluginMain")))
                effect = pluginMain (rawVst2Host);

            if (effect != nullptr)
                dispatch (effOpen);
        }

        ~RawVst2() override
        {
            if (effect != nullptr)
                dispatch (effClose);
        }

        bool isValid() const { return effect != nullptr; }

        // Sets rate and block size, then switches mains on; calling it again while on repeats
        // these steps with no release between.
        void prepare (double sampleRate, int blockSize) override
        {
            dispatch (effSetSampleRate, 0, 0, (float) sampleRate);
            dispatch (effSetBlockSize, 0, blockSize);
            dispatch (effMainsChanged, 0, 1);
        }

        // Switches mains off.
        void release() override { dispatch (effMainsChanged, 0, 0); }

        void process (float** inputs, float** outputs, int numSamples) override
        {
            effect->processReplacing (effect, inputs, outputs, numSamples);
        }

        // Up to three times the announced size, matching the 3 * 4096 buffers in the test.
        int largestBlock (int announced) const override { return 3 * announced; }

    private:
        // Dispatcher call with a null pointer argument, which every opcode this class sends
        // accepts.
        VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, float option = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, nullptr, option);
        }

        juce::DynamicLibrary library;
        AEffect* effect = nullptr;
    };

    // Hands back the raw instance only when its setup reached the last step; otherwise null, which
    // the test reports with the binary's path.
    std::unique_ptr<RawInstance> openRaw (Format format)
    {
        if (format == Format::vst3)
        {
            auto instance = std::make_unique<RawVst3>();
            return instance->isValid() ? std::move (instance) : nullptr;
        }

        auto instance = std::make_unique<RawVst2>();
        return instance->isValid() ? std::move (instance) : nullptr;
    }

    class RawLifecycle : public testing::TestWithParam<Format>
    {
    };
}

TEST_P (RawLifecycle, PrepareAndReleaseInAnyOrder)
{
    auto instance = openRaw (GetParam());
    ASSERT_NE (instance, nullptr) << "cannot open " << pathOf (GetParam());

    // Room for three times the largest block size, the most RawVst2 allows.
    constexpr int maxBlock = 3 * 4096;
    juce::AudioBuffer<float> input (2, maxBlock), output (2, maxBlock);
    auto signal = SignalSource::tone (48000.0, 0.55);
    juce::Random random (7);
    auto announced = 1024;

    // Fills numSamples of the tone, clears the output, processes through the raw interface and
    // checks those samples; numSamples may be 0.
    const auto processBlock = [&] (int numSamples)
    {
        signal.fill (input, numSamples);
        output.clear();
        float* inputs[] = { input.getWritePointer (0), input.getWritePointer (1) };
        float* outputs[] = { output.getWritePointer (0), output.getWritePointer (1) };
        instance->process (inputs, outputs, numSamples);
        return allClean (output, numSamples);
    };

    // Before any prepare; in VST3 the unannounced default of 1024 covers these 256 samples.
    EXPECT_TRUE (processBlock (256)) << "block before any prepare";

    auto prepared = false;

    // 200 random steps, each a prepare with a random rate and size or a release, so either can
    // repeat back to back.
    for (int step = 1; step <= 200; ++step)
    {
        if (random.nextBool())
        {
            announced = blockSizes[random.nextInt (std::size (blockSizes))];
            instance->prepare (sampleRates[random.nextInt (std::size (sampleRates))], announced);
            prepared = true;
        }
        else
        {
            instance->release();
            prepared = false;
        }

        // Hosts process only between prepare and release.
        for (int block = 0; prepared && block < 3; ++block)
            EXPECT_TRUE (processBlock (random.nextInt (instance->largestBlock (announced) + 1))) << "step " << step;
    }

    // A final release so the instance is inactive before it is destroyed.
    instance->release();
}

// Runs RawLifecycle once per entry of allFormats.
INSTANTIATE_TEST_SUITE_P (BuiltPlugin, RawLifecycle, testing::ValuesIn (allFormats), formatName);

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
