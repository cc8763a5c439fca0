#include "engine/BlendEngine.h"

// Pass-through until the FM and scrub kernels land.
void BlendEngine::processFM (int, const float* x, const float*, float* out, int numSamples, double, const FmParams&, const WsParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

void BlendEngine::processScrub (int, const float* x, const float*, float* out, int numSamples, const ScrubParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}
