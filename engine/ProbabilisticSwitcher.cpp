#include "engine/BlendEngine.h"

#include <algorithm>

// Pass-through until the probabilistic switcher lands.
void BlendEngine::processProbabilistic (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>&,
                                        juce::AudioBuffer<float>& output, int numSamples, double,
                                        const ProbabilisticParams&)
{
    if (x.getNumChannels() == 0)
        return;
    for (int c = 0; c < std::min (output.getNumChannels(), maxProbabilisticChannels); ++c)
    {
        const float* in = x.getReadPointer (std::min (c, x.getNumChannels() - 1));
        float* out = output.getWritePointer (c);
        if (out != in)
            for (int i = 0; i < numSamples; ++i)
                out[i] = in[i];
    }
}

uint8_t BlendEngine::decideProbabilisticChoice (float, float, float) { return 0; }
void BlendEngine::startProbabilisticCrossfade (int, uint8_t, int) {}
