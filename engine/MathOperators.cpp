#include "engine/BlendEngine.h"

// Pass-through until the math operators land.
void BlendEngine::processMath (int, const float* x, const float*, float* out, int numSamples, double, const MathParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

int16_t BlendEngine::toInt16 (float s) noexcept
{
    const float scaled = 32767.0f * s;
    if (scaled < -32768.0f)
        return -32768;
    return (int16_t) (scaled > 32767.0f ? 32767.0f : scaled);
}
