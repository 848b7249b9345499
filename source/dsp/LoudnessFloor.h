#pragma once

#include "LimiterEngine.h"

/** The floor under the first ceiling's level detector, from the loudness of the host's
    blocks: each block's peak and RMS level, measured on its input and scaled by the drive
    (with Safe by the safe gain), are followed sample by sample with a 14 ms one-pole
    smoothing. While the smoothed RMS level is above half the smoothed peak (dense, loud
    material), the ceiling measures every non-zero sample at no less than the smoothed peak.

    The Safe chain's ceiling, like the normal one's, meets the input times the drive. With Safe
    the floor therefore lies below the ceiling's input by the ratio of the two gains (12 dB at
    full Level), and raises the measure only of samples more than that below the block's peak.

    Because the levels are measured per block, the floor, and with it the loudness at high
    Level, depends on the host's block size, by more than a dB and not in one direction. Nothing
    clears the smoothed levels: they carry on across blocks, sample-rate changes and engine
    resets.
*/
class LoudnessFloor final
{
public:
    /** Sets the smoothing for this sample rate. */
    void prepare (double sampleRate) noexcept;

    /** Takes a block's levels: the largest magnitude over all its channels, and the RMS level
        of channel 0, or the mean of the RMS levels of channels 0 and 1 unless mono. Both are
        scaled by the drive, or with Safe by the safe gain. Samples that the engine would take
        as 0 count as 0. */
    void measureBlock (const double* const* channels, int numChannels, int numSamples, bool mono, const LimiterEngine::Controls& controls) noexcept;

    /** Advances the smoothing by one sample and gives the floor for that sample. */
    LimiterEngine::Floor next() noexcept;

    double getSmoothedPeak() const noexcept { return peakSmoothed; }
    double getSmoothedRms() const noexcept { return rmsSmoothed; }

private:
    double peakSmoothed = 0.0;
    double rmsSmoothed = 0.0;
    double peakSmoothCoef = 0.0;
    double rmsSmoothCoef = 0.0;
    double blockPeak = 0.0;
    double blockRms = 0.0;
};
