/*
 * Checks what a host sees of the processor: five parameters in a fixed order with their ids,
 * names, kinds and defaults, the Level range and its text, the boolean threshold, the bus layouts
 * it accepts and declares, fixed answers, the single program and editor creation. Each test builds
 * its own processor, so no state carries from one test to the next. The expected table is read by
 * index, so its rows must stay in the order the processor reports its parameters.
 */
#include <processor/KelvraAudioProcessor.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // One expected parameter: id, display name, whether it is an AudioParameterBool, and its
    // normalised default.
    struct ParameterRow
    {
        const char* id;
        const char* name;
        bool isBoolean;
        float defaultValue;
    };

    // Row i is compared with getParameters()[i], so reordering rows here breaks the test unless
    // the processor's order changes too.
    const ParameterRow expectedParameters[] = {
        { "dbEnable", "Enable", true, 1.0f },
        { "dbMain", "Level", false, 0.0f },
        { "dbTurbo", "Turbo", true, 0.0f },
        { "dbSafe", "Safe", true, 0.0f },
        { "dbMonitor", "Monitor", true, 0.0f },
    };
}

TEST (Processor, ParametersInHostOrderWithIdsNamesAndDefaults)
{
    KelvraAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    ASSERT_EQ (parameters.size(), 5);

    for (int index = 0; index < 5; ++index)
    {
        const auto& row = expectedParameters[index];
        SCOPED_TRACE (row.id);
        // ASSERT returns from the whole test body, so one failed cast ends the loop for every
        // later parameter.
        auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->paramID, row.id);
        EXPECT_EQ (parameter->getName (100), row.name);
        EXPECT_EQ (parameter->getVersionHint(), 0);
        // The boolean kind is decided only by whether the cast to AudioParameterBool succeeds.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr, row.isBoolean);
        EXPECT_EQ (parameter->getDefaultValue(), row.defaultValue);
        // The current value matching the default shows that construction leaves every parameter at
        // its default.
        EXPECT_EQ (parameter->getValue(), row.defaultValue);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
        EXPECT_FALSE (parameter->isOrientationInverted());
        EXPECT_EQ (parameter->getLabel(), "");
    }

    // The named pointers must be the very objects in the host list, so code reading parameters()
    // sees what host automation writes.
    EXPECT_EQ (processor.parameters().enableParam, parameters[0]);
    EXPECT_EQ (processor.parameters().levelParam, parameters[1]);
    EXPECT_EQ (processor.parameters().turboParam, parameters[2]);
    EXPECT_EQ (processor.parameters().safeParam, parameters[3]);
    EXPECT_EQ (processor.parameters().monitorParam, parameters[4]);
    EXPECT_FALSE (processor.isDecibel());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
}

TEST (Processor, LevelSnapsToThousandthsButShowsTwoDecimals)
{
    KelvraAudioProcessor processor;
    auto& level = *processor.parameters().levelParam;
    auto& hostView = static_cast<juce::AudioProcessorParameter&> (level);

    EXPECT_EQ (level.range.start, 0.0f);
    EXPECT_EQ (level.range.end, 1.0f);
    EXPECT_EQ (level.range.interval, 0.001f);
    EXPECT_EQ (level.range.skew, 1.0f);
    // A thousand steps of 0.001, as the framework counts them in single precision.
    EXPECT_NEAR (hostView.getNumSteps(), 1001, 1);

    // 0.1234 snaps to the nearest 0.001, giving 0.123, while the text rounds that to two decimals,
    // giving "0.12".
    level.setValueNotifyingHost (0.1234f);
    EXPECT_EQ (level.get(), 0.123f);
    EXPECT_EQ (level.getCurrentValueAsText(), "0.12");

    // getText takes a normalised value; with a 0 to 1 range and skew 1 it equals the plain value,
    // so 0.003 prints as "0.00".
    const std::pair<float, const char*> texts[] = { { 0.5f, "0.50" }, { 0.003f, "0.00" }, { 1.0f, "1.00" } };

    for (const auto& [value, text] : texts)
        EXPECT_EQ (hostView.getText (value, 100), text) << value;
}

TEST (Processor, BooleanIsOnFromExactlyOneHalf)
{
    KelvraAudioProcessor processor;
    auto& turbo = *processor.parameters().turboParam;
    auto& hostView = static_cast<juce::AudioProcessorParameter&> (turbo);

    // The switch point is 0.5 inclusive: 0.4999 reads off and 0.5 reads on, and NaN fails the
    // comparison and reads off.
    const std::pair<float, bool> cases[] = {
        { 0.5f, true },
        { 0.4999f, false },
        { 0.7f, true },
        { 0.0f, false },
        { std::numeric_limits<float>::quiet_NaN(), false },
    };

    for (const auto& [value, on] : cases)
    {
        // The raw setValue stores the value without notifying the host or listeners.
        hostView.setValue (value);
        EXPECT_EQ (turbo.get(), on) << value;
    }
}

TEST (Processor, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    using Set = juce::AudioChannelSet;

    struct Row
    {
        Set input;
        Set output;
        bool accepted;
    };

    // Only matching mono or stereo pairs pass; mixed, disabled and surround layouts are refused.
    const Row rows[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
    };

    KelvraAudioProcessor processor;

    for (const auto& row : rows)
    {
        // One bus each way, matching the single input and output the processor declares.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.input);
        layout.outputBuses.add (row.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), row.accepted)
            << row.input.getDescription() << " -> " << row.output.getDescription();
    }

    // A layout with no buses at all must be refused too.
    EXPECT_FALSE (processor.isBusesLayoutSupported ({})) << "absent buses";
}

TEST (Processor, DeclaresStereoInputAndOutputBuses)
{
    KelvraAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
    // Buses can be neither added nor removed, so the layout stays one input and one output.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));
}

TEST (Processor, FixedAnswersAndProgramCalls)
{
    KelvraAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Kelvra");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());

    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Index 3 is out of range for the single program, so the current program stays 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Renaming is ignored: the name read back below is still "Default".
    processor.changeProgramName (0, "renamed");
    // The one program has a name, so that hosts and validators do not show a blank preset.
    EXPECT_EQ (processor.getProgramName (0), "Default");
    // An out-of-range index gives an empty name rather than failing.
    EXPECT_EQ (processor.getProgramName (7), "");
}

TEST (Processor, CreatesAnEditorTheCallerOwns)
{
    KelvraAudioProcessor processor;
    // createEditor hands back a raw pointer; the unique_ptr owns it and, declared after the
    // processor, deletes the editor first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
}
