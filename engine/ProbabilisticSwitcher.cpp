/*
 * Switches each output sample between two sources, x and y, by a weighted coin. The source louder
 * at that instant is the likelier pick, and bias pushes the odds toward one side. A choice is held
 * for the hold time before the next coin. Channel 0 leads: at each of its decisions, every other
 * channel either follows its choice and hold, or, as often as the stereo setting makes likely,
 * tosses its own coin and keeps its own hold. A change of source starts an equal-power crossfade
 * from the old source, at most half the hold long. The choice, hold, fade and independence state
 * of each channel is kept in the engine and carries across blocks.
 */
#include "engine/BlendEngine.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr float halfPi = 1.5707964f;
// Keeps the share finite when both samples are zero; shareOfX is then 0.
constexpr float silenceGuard = 1.0e-12f;
constexpr float maxHoldMs = 100.0f;
constexpr float maxCrossfadeMs = 50.0f;
constexpr float maxLengthSamples = 1.0e9f; // far beyond any real rate, well inside an int

constexpr uint8_t sourceX = 0;
constexpr uint8_t sourceY = 1;

// A time in milliseconds as the nearest whole number of samples, halves away from zero.
int samplesFor (float timeMs, float maxMs, float sampleRate) noexcept
{
    // Zero, negative and NaN times all fail the test below and give 0; for example, 5 ms at 48 kHz
    // is 240 samples.
    const float samples = std::clamp (timeMs, 0.0f, maxMs) * sampleRate * 0.001f;
    if (! (samples > 0.0f))
        return 0;
    return (int) std::lround (std::min (samples, maxLengthSamples));
}
} // namespace

uint8_t BlendEngine::decideProbabilisticChoice (float xSample, float ySample, float bias)
{
    const float magnitudeX = std::abs (xSample);
    // Example: x = 0.3 and y = 0.1 give shareOfX = 0.75.
    const float shareOfX = magnitudeX / (magnitudeX + std::abs (ySample) + silenceGuard);

    float thresholdForY = shareOfX;
    // Positive bias scales the threshold toward 0, so a bias of 1 makes it 0; negative bias lifts
    // it toward 1. With shareOfX at 0.75, a bias of 0.5 gives 0.375 and a bias of -0.5 gives
    // 0.875.
    if (bias > 0.0f)
        thresholdForY = (1.0f - bias) * shareOfX;
    else if (bias < 0.0f)
        thresholdForY = shareOfX - (1.0f - shareOfX) * bias;

    // Draws at or above the threshold pick Y, so at bias 0 the threshold is X's own share.
    return random.nextFloat() >= thresholdForY ? sourceY : sourceX;
}

void BlendEngine::startProbabilisticCrossfade (int channel, uint8_t fromSource, int fadeLength)
{
    const auto c = static_cast<size_t> (channel);
    probFadeSource[c] = fromSource;
    probFadeCount[c] = fadeLength;
    probFadeLength[c] = fadeLength;
}

void BlendEngine::processProbabilistic (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y,
                                        juce::AudioBuffer<float>& output, int numSamples, double sampleRate,
                                        const ProbabilisticParams& params)
{
    if (output.getNumChannels() == 0 || x.getNumChannels() == 0 || y.getNumChannels() == 0)
        return;

    const float sr = (float) sampleRate;
    const int holdSamples = samplesFor (params.holdMs, maxHoldMs, sr);
    const float bias = std::clamp (params.bias / 100.0f, -1.0f, 1.0f);
    const float stereo = std::clamp (params.stereo / 100.0f, 0.0f, 1.0f);
    // For example, a 10 ms hold at 48 kHz is 480 samples, so the fade is capped at 240 samples and
    // ends before the next coin.
    const int fadeSamples = std::min (holdSamples / 2, samplesFor (params.crossfadeMs, maxCrossfadeMs, sr));

    // Channels without prepared state are left alone rather than indexed.
    const int numChannels = std::min ({ output.getNumChannels(), maxProbabilisticChannels, (int) probChoice.size() });
    if (numChannels <= 0)
        return;
    numSamples = std::min ({ numSamples, output.getNumSamples(), x.getNumSamples(), y.getNumSamples() });

    std::array<const float*, maxProbabilisticChannels> xData {}, yData {};
    std::array<float*, maxProbabilisticChannels> outData {};
    for (int c = 0; c < numChannels; ++c)
    {
        // A source with fewer channels feeds its last channel to the remaining ones.
        xData[(size_t) c] = x.getReadPointer (std::min (c, x.getNumChannels() - 1));
        yData[(size_t) c] = y.getReadPointer (std::min (c, y.getNumChannels() - 1));
        outData[(size_t) c] = output.getWritePointer (c);
    }

    // A coin followed by its bookkeeping: a crossfade on a change, then a fresh hold.
    const auto decide = [&] (int c, int i)
    {
        const auto ch = static_cast<size_t> (c);
        const uint8_t choice = decideProbabilisticChoice (xData[ch][i], yData[ch][i], bias);
        if (choice != probChoice[ch] && fadeSamples >= 1)
            startProbabilisticCrossfade (c, probChoice[ch], fadeSamples);
        probChoice[ch] = choice;
        probHoldCount[ch] = holdSamples;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // The other channels roll their independence only on the samples where channel 0 decides.
        const bool firstDecided = probHoldCount[0] <= 0;
        if (firstDecided)
            decide (0, i);

        for (int c = 1; c < numChannels; ++c)
        {
            const auto ch = static_cast<size_t> (c);
            if (firstDecided)
            {
                probIndependent[ch] = stereo > random.nextFloat() ? 1 : 0;
                if (probIndependent[ch] != 0)
                {
                    decide (c, i);
                }
                else
                {
                    if (probChoice[0] != probChoice[ch] && fadeSamples >= 1)
                        startProbabilisticCrossfade (c, probChoice[ch], fadeSamples);
                    // A follower also takes channel 0's fresh hold, so the two count down
                    // together.
                    probChoice[ch] = probChoice[0];
                    probHoldCount[ch] = probHoldCount[0];
                }
            }
            else if (probIndependent[ch] != 0 && probHoldCount[ch] <= 0)
            {
                // Independent channels toss again on their own expiring hold between channel 0's
                // decisions.
                decide (c, i);
            }
        }

        for (int c = 0; c < numChannels; ++c)
        {
            const auto ch = static_cast<size_t> (c);
            const float current = probChoice[ch] == sourceY ? yData[ch][i] : xData[ch][i];

            if (probFadeCount[ch] > 0)
            {
                const float fading = probFadeSource[ch] == sourceY ? yData[ch][i] : xData[ch][i];
                // A real division: the fade starts fully on the old source and rises in equal-power steps.
                const float progress = 1.0f - (float) probFadeCount[ch] / (float) probFadeLength[ch];
                // For a 4-sample fade, progress runs 0, 0.25, 0.5, 0.75; after that, the new
                // source plays alone.
                const float angle = progress * halfPi;
                outData[ch][i] = std::sin (angle) * current + std::cos (angle) * fading;
                --probFadeCount[ch];
            }
            else
            {
                outData[ch][i] = current;
            }

            // The count drops after the sample plays, so a hold of N keeps a choice for N samples,
            // and a hold of 0 tosses on every sample.
            if (probHoldCount[ch] > 0)
                --probHoldCount[ch];
        }
    }
}
