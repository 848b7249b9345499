/*
 * Test helpers for the editor. They find its controls by child index and check each one's type,
 * collect the alert windows that exist, and feed left-button mouse gestures straight to a
 * component's handlers. Each synthetic event names the target as both event component and
 * originator, uses the main mouse source, and has a click count of one.
 */
#include "EditorControls.h"

#include <gtest/gtest.h>

namespace
{
    template <typename Control>
    Control& child (juce::Component& editor, int index)
    {
        // dynamic_cast yields null both for a child of another type and for an index with no
        // child, so one check covers both cases.
        auto* control = dynamic_cast<Control*> (editor.getChildComponent (index));

        if (control == nullptr)
        {
            ADD_FAILURE() << "child " << index << " of the editor is not the control expected there";
            // A reference cannot be returned on failure, so the recorded failure is followed by a
            // throw that ends the test.
            throw std::logic_error ("unexpected editor child");
        }

        return *control;
    }
}

EditorControls controlsOf (juce::Component& editor)
{
    // Indices 0 to 7 follow the order of EditorControls' members.
    return { child<juce::ToggleButton> (editor, 0),
             child<juce::Slider> (editor, 1),
             child<juce::ToggleButton> (editor, 2),
             child<juce::ToggleButton> (editor, 3),
             child<juce::ToggleButton> (editor, 4),
             child<juce::ImageButton> (editor, 5),
             child<juce::ImageButton> (editor, 6),
             child<juce::ImageButton> (editor, 7) };
}

std::vector<juce::AlertWindow*> existingAlertWindows()
{
    std::vector<juce::AlertWindow*> windows;

    // Only top-level windows that are alert windows are kept, in the desktop's order.
    for (int index = 0; index < juce::TopLevelWindow::getNumTopLevelWindows(); ++index)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (index)))
            windows.push_back (window);

    return windows;
}

//==============================================================================
namespace mouse
{
    namespace
    {
        juce::MouseEvent event (juce::Component& target, juce::Point<float> position, juce::Point<float> downPosition, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            // Event time and press time are the same instant, and dragged tells the handler
            // whether the pointer has moved since the press.
            return { juce::Desktop::getInstance().getMainMouseSource(), position,
                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                     juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                     juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now, 1, dragged };
        }
    }

    void press (juce::Component& target, juce::Point<float> position)
    {
        target.mouseDown (event (target, position, position, false));
    }

    void dragTo (juce::Component& target, juce::Point<float> from, juce::Point<float> to)
    {
        target.mouseDrag (event (target, to, from, true));
    }

    void release (juce::Component& target, juce::Point<float> from, juce::Point<float> at)
    {
        // A release only counts as dragged when it happens away from the press point, so a release
        // at the press point is a plain click.
        target.mouseUp (event (target, at, from, from != at));
    }

    void click (juce::Component& target)
    {
        // The click lands at the centre of the target's own bounds, in its local coordinates.
        const auto centre = target.getLocalBounds().getCentre().toFloat();
        press (target, centre);
        release (target, centre, centre);
    }
}
