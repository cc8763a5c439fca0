#include "engine/BlendEngine.h"

// Pass-through until the spectral frame machinery lands.
void BlendEngine::setupSpectralMode (int, int, std::vector<float>&, std::unique_ptr<juce::dsp::FFT>&,
                                     std::vector<float>&, std::vector<float>&, std::vector<float>&,
                                     std::vector<SpectralChannel>&) {}
void BlendEngine::setupFftVocoder (int, int, double, const VocoderParams&) {}
void BlendEngine::setupFrequencySplice (int, double) {}
void BlendEngine::setupSpectralGate (int, int, double) {}
void BlendEngine::setupPhaseSwap (int, int, double) {}
void BlendEngine::setupBinInterleave (int, int, double) {}

void BlendEngine::processFftVocoder (int, const float* x, const float*, float* out, int numSamples)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

void BlendEngine::processFrequencySplice (int, const float* x, const float*, float* out, int numSamples, const FreqSpliceParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

void BlendEngine::processSpectralGate (int, const float* x, const float*, float* out, int numSamples, const SpectralGateParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

void BlendEngine::processPhaseSwap (int, const float* x, const float*, float* out, int numSamples, const PhaseSwapParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

void BlendEngine::processBinInterleave (int, const float* x, const float*, float* out, int numSamples, const BinInterleaveParams&)
{
    if (out != x)
        for (int i = 0; i < numSamples; ++i)
            out[i] = x[i];
}

void BlendEngine::processFftVocoderFrame (StftChannel&) {}
void BlendEngine::processFrequencySpliceFrame (SpliceChannel&, const FreqSpliceParams&) {}
void BlendEngine::processSpectralGateFrame (SpectralChannel&, const SpectralGateParams&) {}
void BlendEngine::processPhaseSwapFrame (SpectralChannel&, const PhaseSwapParams&) {}
void BlendEngine::processBinInterleaveFrame (SpectralChannel&, const BinInterleaveParams&) {}
