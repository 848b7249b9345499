/*
 * Draws the percentage after a carriage return, so each redraw overwrites the previous one on the
 * same line. The constructor puts the first draw one interval ahead, update draws only once that
 * time has passed, and the destructor blanks the line only if a draw happened.
 */
#include "ProgressLine.h"

#include <cstdio>
#include <iostream>
#include <string>

#if defined(_WIN32)
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace
{
    constexpr juce::uint32 drawIntervalMs = 250;
    // The longest text update can print, so the destructor's run of spaces covers any percentage
    // from 0 to 100.
    constexpr auto widestLine = sizeof ("rendering 100%") - 1;

    bool stderrIsTerminal()
    {
       #if defined(_WIN32)
        return _isatty (_fileno (stderr)) != 0;
       #else
        return isatty (STDERR_FILENO) != 0;
       #endif
    }
}

ProgressLine::ProgressLine()
    : onTerminal (stderrIsTerminal())
    , nextDrawMs (juce::Time::getMillisecondCounter() + drawIntervalMs)
{
}

ProgressLine::~ProgressLine()
{
    if (drawn)
        std::cerr << "\r" << std::string (widestLine, ' ') << "\r" << std::flush;
}

void ProgressLine::update (double fraction)
{
    if (! onTerminal)
        return;

    const auto now = juce::Time::getMillisecondCounter();

    if (now < nextDrawMs)
        return;

    // The cast truncates toward zero: 0.999 shows as 99%, and only a fraction of exactly 1.0 shows
    // 100%.
    std::cerr << "\rrendering " << (int) (fraction * 100.0) << "%" << std::flush;
    nextDrawMs = now + drawIntervalMs;
    drawn = true;
}
