#include "engine/BlendEngine.h"

// Pass-through until the duck, follow and AM kernels land.
void BlendEngine::processSidechainDuck (int, const float* x, const float*, float* out, int numSamples, double, const SidechainParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

void BlendEngine::processAmplitudeFollow (int, const float* x, const float*, float* out, int numSamples, double, const SidechainParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

void BlendEngine::processAM (int, const float* x, const float*, float* out, int numSamples, double, const AmParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}
