#include "EditorControls.h"

#include <gtest/gtest.h>

namespace
{
    template <typename Control>
    Control& child (juce::Component& editor, int index)
    {
        auto* control = dynamic_cast<Control*> (editor.getChildComponent (index));

        if (control == nullptr)
        {
            ADD_FAILURE() << "child " << index << " of the editor is not the control expected there";
            throw std::logic_error ("unexpected editor child");
        }

        return *control;
    }
}

EditorControls controlsOf (juce::Component& editor)
{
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

    for (int index = 0; index < juce::TopLevelWindow::getNumTopLevelWindows(); ++index)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (index)))
            windows.push_back (window);

    return windows;
}
