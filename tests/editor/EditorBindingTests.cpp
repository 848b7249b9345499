/*
 * Tests the binding between the editor's controls and the processor's parameters, as a host would
 * see it. Fader drags and switch clicks wrap their changes in begin and end gestures and report
 * only values that actually change. A readout click switches the display unit without touching any
 * parameter, and a timer tick copies parameter state into the controls without reporting anything
 * back. Each test builds an EditorHarness, usually ticks once so the controls match the
 * parameters, and creates its HostRecorder only after setup, so that only the action under test is
 * logged.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

using Events = std::vector<std::string>;

namespace
{
    // Slider coordinates: 500 pixels of vertical drag cover the whole Level range.
    const juce::Point<float> dragStart { 175.0f, 300.0f };
    // At 500 pixels per full range, above (10.0f) is 0.02 of Level, above (30.0f) is 0.06.
    juce::Point<float> above (float pixels) { return dragStart.translated (0.0f, -pixels); }
}

TEST (Binding, FaderDragSendsAGestureAndOnlyChangedValues)
{
    EditorHarness harness;
    // The first tick copies the parameters into the controls, which until then hold their
    // construction values.
    harness.tick();
    auto& fader = harness.controls().level;
    // Created after setup, so the events list holds only what the drag produces.
    HostRecorder host (harness.processor);

    mouse::press (fader, dragStart);
    mouse::dragTo (fader, dragStart, above (10.0f));
    // A second step to the same point must add no event.
    mouse::dragTo (fader, dragStart, above (10.0f));
    // The host writes the value that the next drag step reaches: the editor sends nothing for it.
    harness.processor.parameters().levelParam->setValueNotifyingHost (0.04f);
    // The step reaches 20 / 500 = 0.04, which the host has just written, so the editor sends
    // nothing.
    mouse::dragTo (fader, dragStart, above (20.0f));
    mouse::dragTo (fader, dragStart, above (30.0f));
    mouse::release (fader, dragStart, above (30.0f));

    // The "dbMain=0.040" entry is the host's own write, heard by the recorder, not a value sent by
    // the editor.
    EXPECT_EQ (host.events, (Events { "begin dbMain", "dbMain=0.020", "dbMain=0.040", "dbMain=0.060", "end dbMain" }));
    // 30 pixels above the start gives 30 / 500 = 0.06.
    EXPECT_FLOAT_EQ (harness.processor.parameters().levelParam->get(), 0.06f);
}

TEST (Binding, FaderPressWithoutMovementSendsOnlyTheGesture)
{
    EditorHarness harness;
    // Set before the tick, so the fader already sits at 0.25 and a press in place must not resend
    // that value.
    harness.processor.parameters().levelParam->setValueNotifyingHost (0.25f);
    harness.tick();
    auto& fader = harness.controls().level;
    HostRecorder host (harness.processor);

    mouse::press (fader, dragStart);
    mouse::release (fader, dragStart, dragStart);

    EXPECT_EQ (host.events, (Events { "begin dbMain", "end dbMain" }));
}

//==============================================================================
struct SwitchRow
{
    const char* id;
    int childIndex; // the switch's place among the editor's children
    // A pointer to a member of Parameters, so one table row can name which parameter field its
    // switch drives.
    juce::AudioParameterBool* KelvraAudioProcessor::Parameters::*parameter;
};

void PrintTo (const SwitchRow& row, std::ostream* os) { *os << row.id; }

class SwitchClick : public testing::TestWithParam<SwitchRow>
{
protected:
    // The reference form of dynamic_cast throws std::bad_cast if the child at childIndex is not a
    // ToggleButton, so a layout change fails the test instead of clicking the wrong control.
    juce::ToggleButton& button (KelvraAudioProcessorEditor& editor) const { return dynamic_cast<juce::ToggleButton&> (*editor.getChildComponent (GetParam().childIndex)); }
    // Applies the row's pointer to member to the processor's Parameters.
    juce::AudioParameterBool& parameter (KelvraAudioProcessor& processor) const { return *(processor.parameters().*GetParam().parameter); }
};

TEST_P (SwitchClick, SendsAGestureAroundOneValue)
{
    EditorHarness harness;
    harness.tick();
    auto& target = parameter (harness.processor);
    // Read after the tick, so this is also the state the button shows before the click.
    const auto wasOn = target.get();
    HostRecorder host (harness.processor);

    mouse::click (button (*harness.editor));

    const std::string id = GetParam().id;
    // The recorder formats values to three decimals, so a boolean sends exactly "=0.000" or
    // "=1.000".
    EXPECT_EQ (host.events, (Events { "begin " + id, id + (wasOn ? "=0.000" : "=1.000"), "end " + id }));
    EXPECT_EQ (target.get(), ! wasOn);
    EXPECT_EQ (button (*harness.editor).getToggleState(), ! wasOn);
}

TEST_P (SwitchClick, SendsOnlyTheGestureWhenTheParameterAlreadyHoldsTheState)
{
    EditorHarness harness;
    harness.tick();
    auto& target = parameter (harness.processor);
    const auto wasOn = target.get();
    // The host flips the parameter after the last tick; the click then asks for that same state.
    target.setValueNotifyingHost (wasOn ? 0.0f : 1.0f);
    // At this point the button still shows the old state, while the parameter already holds the
    // one the click will ask for.
    HostRecorder host (harness.processor);

    mouse::click (button (*harness.editor));

    const std::string id = GetParam().id;
    // The button and the parameter both end in the new state, yet no value event is sent, because
    // the parameter already held it.
    EXPECT_EQ (host.events, (Events { "begin " + id, "end " + id }));
    EXPECT_EQ (target.get(), ! wasOn);
    EXPECT_EQ (button (*harness.editor).getToggleState(), ! wasOn);
}

// The last argument names each instance after its parameter id, e.g.
// Switches/SwitchClick.SendsAGestureAroundOneValue/dbTurbo.
INSTANTIATE_TEST_SUITE_P (Switches, SwitchClick,
                          testing::Values (SwitchRow { "dbEnable", 0, &KelvraAudioProcessor::Parameters::enableParam },
                                           SwitchRow { "dbTurbo", 2, &KelvraAudioProcessor::Parameters::turboParam },
                                           SwitchRow { "dbSafe", 3, &KelvraAudioProcessor::Parameters::safeParam },
                                           SwitchRow { "dbMonitor", 4, &KelvraAudioProcessor::Parameters::monitorParam }),
                          [] (const auto& row) { return std::string (row.param.id); });

//==============================================================================
TEST (Binding, ReadoutClickSwitchesTheUnitAtTheNextTickAndTellsTheHostNothing)
{
    EditorHarness harness;
    harness.processor.parameters().levelParam->setValueNotifyingHost (0.5f);
    harness.tick();
    HostRecorder host (harness.processor);
    auto& editor = *harness.editor;

    // The unit is processor state rather than a parameter, so it flips at once while the readout
    // waits for the next tick.
    mouse::click (controlsOf (editor).unit);
    EXPECT_TRUE (harness.processor.isDecibel());
    // Level 0.5 in percent is 0.5 × 100 = 50.
    EXPECT_EQ (editor.getDisplayValue(), 50.0);
    harness.tick();
    // In decibels the same level reads 0.5 × 18 = 9.
    EXPECT_EQ (editor.getDisplayValue(), 9.0);

    // Two clicks within one tick leave the readout as it was.
    mouse::click (controlsOf (editor).unit);
    // The second click undoes the first before any tick, so the processor ends in decibels and the
    // readout never shows percent.
    mouse::click (controlsOf (editor).unit);
    harness.tick();
    EXPECT_TRUE (harness.processor.isDecibel());
    EXPECT_EQ (editor.getDisplayValue(), 9.0);

    // Unit switches never reach the host, because they change no parameter.
    EXPECT_EQ (host.events, Events {});
}

//==============================================================================
struct TickCase
{
    float level;
    bool decibel;
    // Level × 18 in decibels or Level × 100 in percent, as in the rows below.
    double displayValue;
};

void PrintTo (const TickCase& row, std::ostream* os) { *os << "Level " << row.level << (row.decibel ? " in dB" : " in percent"); }

class Tick : public testing::TestWithParam<TickCase>
{
};

TEST_P (Tick, CopiesHostChangesIntoTheControlsWithoutEcho)
{
    const auto& row = GetParam();
    EditorHarness harness;
    auto& processor = harness.processor;
    auto& editor = *harness.editor;
    harness.tick();

    processor.parameters().levelParam->setValueNotifyingHost (row.level);
    processor.parameters().enableParam->setValueNotifyingHost (0.0f);
    processor.parameters().turboParam->setValueNotifyingHost (1.0f);
    processor.parameters().monitorParam->setValueNotifyingHost (1.0f);
    // Changes the unit without a click, so the tick alone must bring it into the readout.
    processor.setDecibel (row.decibel);
    // Created after the host writes, so any event recorded would be an echo from the tick.
    HostRecorder host (processor);

    harness.tick();

    EXPECT_EQ (controlsOf (editor).level.getValue(), (double) row.level);
    EXPECT_EQ (editor.getDisplayValue(), row.displayValue);
    EXPECT_FALSE (controlsOf (editor).enable.getToggleState());
    EXPECT_TRUE (controlsOf (editor).turbo.getToggleState());
    // Safe is never written here, so it keeps its default, which the expectation takes as off.
    EXPECT_FALSE (controlsOf (editor).safe.getToggleState());
    EXPECT_TRUE (controlsOf (editor).monitor.getToggleState());
    EXPECT_EQ (host.events, Events {});
}

INSTANTIATE_TEST_SUITE_P (Levels, Tick,
                          testing::Values (TickCase { 1.0f, true, 18.0 }, TickCase { 1.0f, false, 100.0 },
                                           TickCase { 0.5f, true, 9.0 }, TickCase { 0.5f, false, 50.0 },
                                           TickCase { 0.0f, true, 0.0 }, TickCase { 0.0f, false, 0.0 }));

//==============================================================================
TEST (Binding, ControlsWhoseNameMatchesNoParameterDoNothing)
{
    EditorHarness harness;
    harness.tick();
    auto& editor = *harness.editor;
    // The binding matches controls to parameters by component name: "Gain" matches none, and
    // "turbo" differs from the switch's name only in case, which is enough to break the match.
    controlsOf (editor).level.setName ("Gain");
    controlsOf (editor).turbo.setName ("turbo");
    HostRecorder host (harness.processor);

    mouse::press (controlsOf (editor).level, dragStart);
    mouse::dragTo (controlsOf (editor).level, dragStart, above (50.0f));
    mouse::release (controlsOf (editor).level, dragStart, above (50.0f));
    mouse::click (controlsOf (editor).turbo);

    EXPECT_EQ (host.events, Events {});
    // Neither the drag nor the click reached a parameter, so Level stays at its default 0 and
    // Turbo stays off.
    EXPECT_EQ (harness.processor.parameters().levelParam->get(), 0.0f);
    EXPECT_FALSE (harness.processor.parameters().turboParam->get());

    // The timer reads the typed fields, so the controls show the parameters again.
    harness.tick();
    EXPECT_EQ (controlsOf (editor).level.getValue(), 0.0);
    EXPECT_FALSE (controlsOf (editor).turbo.getToggleState());
}
