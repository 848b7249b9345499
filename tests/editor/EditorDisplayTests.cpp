/*
 * Tests that need a real display: modal alert boxes and a window that is actually showing.
 * ExtraParameter adds one parameter to the processor before the editor is built and counts the
 * alert boxes the editor raises for it, closing them in TearDown so none are left for later tests.
 * The Showing test points the update check at a local HTTP server and checks that the notice badge
 * changes only while the editor is on screen.
 */
#include "EditorHarness.h"

#include <LoopbackHttpServer.h>
#include <TestUpdateEndpoint.h>

#include <gtest/gtest.h>

// Behaviour that needs a display: message boxes and a window that is showing. Run under Xvfb.

//==============================================================================
struct ExtraParameterCase
{
    const char* name;
    // Returns a freshly allocated parameter, which the harness hands to the processor.
    std::function<juce::AudioProcessorParameter*()> make;
    int expectedBoxes;
};

void PrintTo (const ExtraParameterCase& row, std::ostream* os) { *os << row.name; }

class ExtraParameter : public testing::TestWithParam<ExtraParameterCase>
{
protected:
    // Runs even when an assertion fails, so boxes from one row never show up in the next row's
    // count.
    void TearDown() override { closeAlertWindows(); }
};

TEST_P (ExtraParameter, UnknownIdsRaiseOneParamErrorBoxEach)
{
    // The processor takes the parameter through addParameter before the editor is built, so the
    // editor sees it during construction.
    EditorHarness harness (GetParam().make());
    auto& editor = *harness.editor;

    const auto boxes = openAlertWindows();
    // ASSERT stops before the loop if the count is wrong, instead of checking the wrong boxes.
    ASSERT_EQ ((int) boxes.size(), GetParam().expectedBoxes);

    for (auto* box : boxes)
    {
        EXPECT_EQ (box->getName(), "ParamError");
        // The framework describes a box as its title followed by its message.
        EXPECT_EQ (box->getDescription(), "ParamError. paramID : dbExtra");
        EXPECT_EQ (box->getNumButtons(), 1);
    }

    // All five controls are built all the same, in their places, each named after its parameter.
    EXPECT_EQ (editor.getNumChildComponents(), 8);
    const auto controls = controlsOf (editor);
    const juce::Component* named[] = { &controls.enable, &controls.level, &controls.turbo, &controls.safe, &controls.monitor };
    const char* names[] = { "Enable", "Level", "Turbo", "Safe", "Monitor" };

    for (int index = 0; index < 5; ++index)
        EXPECT_EQ (named[index]->getName(), names[index]);
}

// The Integer row expects no box at all, so whether a box appears depends on the parameter's type
// as well as its id.
INSTANTIATE_TEST_SUITE_P (Parameters, ExtraParameter,
                          testing::Values (ExtraParameterCase { "Boolean", [] { return new juce::AudioParameterBool ({ "dbExtra", 0 }, "Extra", false); }, 1 },
                                           ExtraParameterCase { "Float", [] { return new juce::AudioParameterFloat ({ "dbExtra", 0 }, "Extra", 0.0f, 1.0f, 0.0f); }, 1 },
                                           ExtraParameterCase { "Integer", [] { return new juce::AudioParameterInt ({ "dbExtra", 0 }, "Extra", 0, 3, 0); }, 0 }),
                          [] (const auto& row) { return std::string (row.param.name); });

//==============================================================================
TEST (Showing, BadgeFollowsTheUpdateCheckOnlyWhileTheEditorIsShowing)
{
    // Any request gets status 202 with no headers and no body, which the test expects the
    // processor to count as an update being available.
    LoopbackHttpServer updateServer ([] (int) { return std::optional<LoopbackHttpServer::Reply> ({ 202, {}, {} }); });
    aimUpdateCheckAt (updateServer.updateAddress());
    EditorHarness harness;
    auto& editor = *harness.editor;
    // Waits for the check to finish, so its result is known before the first tick.
    harness.processor.waitForUpdateCheck();
    ASSERT_TRUE (harness.processor.isUpdateAvailable());

    harness.tick();
    EXPECT_FALSE (controlsOf (editor).notice.isVisible()) << "a hidden editor leaves the badge as it is";

    // A desktop peer plus visibility is what lets isShowing return true.
    editor.addToDesktop (0);
    editor.setVisible (true);
    ASSERT_TRUE (editor.isShowing());

    harness.tick();
    EXPECT_TRUE (controlsOf (editor).notice.isVisible());
    // Taken off the desktop again before the harness destroys the editor.
    editor.removeFromDesktop();
}
