#include "engine/BlendEngine.h"

// Pass-through until the filter-bank vocoders land.
void BlendEngine::setupFilterBankVocoder (int, int, double, const VocoderParams&) {}

void BlendEngine::processClassicVocoder (int, const float* x, const float*, float* out, int numSamples)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

void BlendEngine::processDistortedVocoder (int, const float* x, const float*, float* out, int numSamples, const VocoderParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}
