#pragma once

#include <juce_core/juce_core.h>

// A "rendering 42%" line on stderr for renders long enough to seem stuck: drawn after a
// quarter of a second, redrawn four times a second and erased when the object goes. Only
// on a terminal, so that scripts and tests reading stderr see nothing but the tool's errors.
class ProgressLine final
{
public:
    ProgressLine();
    ~ProgressLine();

    void update (double fraction);

private:
    const bool onTerminal;
    juce::uint32 nextDrawMs;
    bool drawn = false;

    JUCE_DECLARE_NON_COPYABLE (ProgressLine)
};
