#include "engine/BlendEngine.h"
#include "engine/SpectralFrameScheme.h"

// Setups and per-sample steps of the spectral gate, phase swap and bin
// interleave; their frame rules are in SpectralBlocks.cpp.

namespace
{
// Rebuilds one block when its key (clamped order, channel count, sample rate) changed.
template <typename Setup>
void rebuildIfKeyChanged (SpectralBlock& block, int resolution, int numChannels, double sampleRate, Setup&& setupSpectralMode)
{
    const int order = spectralframes::clampedOrder (resolution);
    if (order == block.order && numChannels == block.numChannels && sampleRate == block.sampleRate)
        return;

    block.order = order;
    block.sampleRate = sampleRate;
    block.numChannels = numChannels;
    block.fftSize = 1 << order;
    block.hopSize = block.fftSize / 4;
    setupSpectralMode (order);
}

template <typename Frame>
void stepBlock (SpectralBlock& block, int channel, const float* x, const float* y, float* out, int numSamples, Frame&& runFrame)
{
    if (numSamples < 1)
        return;

    if (channel < 0 || channel >= (int) block.channelStates.size())
    {
        std::fill (out, out + numSamples, 0.0f);
        return;
    }

    auto& state = block.channelStates[(size_t) channel];
    spectralframes::stepRings (state, state.xRing.data(), state.yRing.data(), block.fftSize, block.hopSize,
                               x, y, out, numSamples, [&] { runFrame (state); });
}
} // namespace

void BlendEngine::setupSpectralMode (int order, int numChannels, std::vector<float>& window,
                                     std::unique_ptr<juce::dsp::FFT>& fft,
                                     std::vector<float>& workX, std::vector<float>& workY,
                                     std::vector<float>& workOut, std::vector<SpectralChannel>& channelStates)
{
    const int size = 1 << order;
    spectralframes::fillWindow (window, size);
    fft = std::make_unique<juce::dsp::FFT> (order);
    workX.assign ((size_t) (2 * size), 0.0f);
    workY.assign ((size_t) (2 * size), 0.0f);
    workOut.assign ((size_t) (2 * size), 0.0f);

    channelStates.resize ((size_t) std::max (numChannels, 0));
    for (auto& channel : channelStates)
        spectralframes::clearRings (channel, channel.xRing, channel.yRing, size);
}

void BlendEngine::setupSpectralGate (int resolution, int numChannels, double sampleRate)
{
    auto& b = spectralGate;
    rebuildIfKeyChanged (b, resolution, numChannels, sampleRate, [&] (int order)
    {
        setupSpectralMode (order, numChannels, b.window, b.fft, b.workX, b.workY, b.workOut, b.channelStates);
    });
}

void BlendEngine::setupPhaseSwap (int resolution, int numChannels, double sampleRate)
{
    auto& b = phaseSwap;
    rebuildIfKeyChanged (b, resolution, numChannels, sampleRate, [&] (int order)
    {
        setupSpectralMode (order, numChannels, b.window, b.fft, b.workX, b.workY, b.workOut, b.channelStates);
    });
}

void BlendEngine::setupBinInterleave (int resolution, int numChannels, double sampleRate)
{
    auto& b = binInterleave;
    rebuildIfKeyChanged (b, resolution, numChannels, sampleRate, [&] (int order)
    {
        setupSpectralMode (order, numChannels, b.window, b.fft, b.workX, b.workY, b.workOut, b.channelStates);
    });
}

void BlendEngine::processSpectralGate (int channel, const float* x, const float* y, float* out, int numSamples,
                                       const SpectralGateParams& params)
{
    stepBlock (spectralGate, channel, x, y, out, numSamples,
               [&] (SpectralChannel& state) { processSpectralGateFrame (state, params); });
}

void BlendEngine::processPhaseSwap (int channel, const float* x, const float* y, float* out, int numSamples,
                                    const PhaseSwapParams& params)
{
    stepBlock (phaseSwap, channel, x, y, out, numSamples,
               [&] (SpectralChannel& state) { processPhaseSwapFrame (state, params); });
}

void BlendEngine::processBinInterleave (int channel, const float* x, const float* y, float* out, int numSamples,
                                        const BinInterleaveParams& params)
{
    stepBlock (binInterleave, channel, x, y, out, numSamples,
               [&] (SpectralChannel& state) { processBinInterleaveFrame (state, params); });
}
