/*
 * Measures each block's peak and RMS level once, then per sample blends them into one-pole
 * smoothed levels that decide the ceiling's floor. Call prepare first: until then both
 * coefficients are 0, so next gives the block levels unsmoothed. measureBlock must come before its
 * block's samples, because next reads only the last stored levels.
 */
#include "LoudnessFloor.h"

#include <algorithm>

namespace
{
    double magnitude (const double* const* channels, int numChannels, int numSamples) noexcept
    {
        // Starts at 0, so an empty block or no channels give a peak of 0.
        double largest = 0.0;

        for (int channel = 0; channel < numChannels; ++channel)
            for (const auto* sample = channels[channel], *end = sample + numSamples; sample != end; ++sample)
                largest = std::max (largest, std::abs (LimiterEngine::sanitise (*sample)));

        return largest;
    }

    double rmsLevel (const double* channel, int numSamples) noexcept
    {
        // An empty block counts as silence and avoids dividing by zero below.
        if (numSamples <= 0)
            return 0.0;

        double sum = 0.0;

        for (const auto* sample = channel, *end = sample + numSamples; sample != end; ++sample)
        {
            const auto value = LimiterEngine::sanitise (*sample);
            sum += value * value;
        }

        // For the samples 0.6 and 0.8 this gives sqrt((0.36 + 0.64) / 2) ≈ 0.707.
        return std::sqrt (sum / numSamples);
    }
}

void LoudnessFloor::prepare (double sampleRate) noexcept
{
    peakSmoothCoef = LimiterEngine::timeCoef (LimiterEngine::levelSmoothingMs, sampleRate);
    // Both levels share one coefficient; at 48 kHz it is exp(-1000 / (48000 × 14)) ≈ 0.9985.
    rmsSmoothCoef = peakSmoothCoef;
}

void LoudnessFloor::measureBlock (const double* const* channels, int numChannels, int numSamples, bool mono, const LimiterEngine::Controls& controls) noexcept
{
    const auto drive = controls.drive;
    auto peak = magnitude (channels, numChannels, numSamples) * drive;
    auto rms = rmsLevel (channels[0], numSamples) * drive;

    if (! mono)
        rms = (rmsLevel (channels[1], numSamples) * drive + rms) * 0.5;

    // With Safe the levels follow the safe gain, although the Safe ceiling, too, meets the
    // input times the drive (LimiterEngine::limiterChain): its floor lies lower.
    if (controls.safe)
    {
        // Dividing out the drive swaps one gain for the other. A peak of 0.5 at +18 dB drive
        // (×7.94) and full safe gain (×1.995) becomes 0.5 × 1.995 ≈ 1.0.
        peak = (peak / drive) * controls.safeGain;
        rms = (rms / drive) * controls.safeGain;
    }

    blockPeak = peak;
    blockRms = rms;
}

LimiterEngine::Floor LoudnessFloor::next() noexcept
{
    peakSmoothed = (1.0 - peakSmoothCoef) * blockPeak + peakSmoothCoef * peakSmoothed;
    rmsSmoothed = (1.0 - rmsSmoothCoef) * blockRms + rmsSmoothCoef * rmsSmoothed;
    // A full-scale sine (RMS 0.707 of its peak) turns the floor on; material whose peak is more
    // than twice its RMS leaves it off.
    return { peakSmoothed, rmsSmoothed > 0.5 * peakSmoothed };
}
