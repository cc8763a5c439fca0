/*
 * Sets up and steps the spectral gate, phase swap and bin interleave blocks, and reserves the
 * storage of all five spectral algorithms. A setup call goes through rebuildIfKeyChanged, which
 * rebuilds only when the clamped order, channel count or sample rate differ; setupSpectralMode
 * then reserves storage if it is still short, fetches the order's window and clears each channel's
 * rings. A process call goes through stepBlock into stepRings, which runs the block's frame rule
 * each time a hop fills. Before any setup a block's numChannels is 0, so every process call writes
 * silence.
 */
#include "engine/BlendEngine.h"
#include "engine/SpectralFrameScheme.h"

// Storage of the five spectral algorithms, and the setups and per-sample steps of
// the spectral gate, phase swap and bin interleave; their frame rules are in
// SpectralBlocks.cpp.

namespace
{
// Rebuilds one block when its key (clamped order, channel count, sample rate) changed.
template <typename Setup>
void rebuildIfKeyChanged (SpectralBlock& block, int resolution, int numChannels, double sampleRate, Setup&& setupSpectralMode)
{
    const int order = spectralframes::clampedOrder (resolution);
    // The sample rate is compared exactly, and a repeated setup with the same key returns here, so
    // the rings, write position and hop count carry on without a restart.
    if (order == block.order && numChannels == block.numChannels && sampleRate == block.sampleRate)
        return;

    block.order = order;
    block.sampleRate = sampleRate;
    block.numChannels = numChannels;
    block.fftSize = 1 << order;
    // Frames overlap by three quarters: order 10 gives fftSize 1024 and a hop of 256 samples, so
    // four frames cover every sample.
    block.hopSize = block.fftSize / 4;
    // The fields are written first, so the rebuild's ring clearing and window lookup already see
    // the new order and channel count.
    setupSpectralMode (order);
}

template <typename Frame>
void stepBlock (SpectralBlock& block, int channel, const float* x, const float* y, float* out, int numSamples, Frame&& runFrame)
{
    if (numSamples < 1)
        return;

    // A channel outside the set-up count, including every channel before setup when numChannels is
    // 0, gets silence and never touches a record that may not exist.
    if (channel < 0 || channel >= block.numChannels)
    {
        std::fill (out, out + numSamples, 0.0f);
        return;
    }

    auto& state = block.channelStates[(size_t) channel];
    // The frame lambda holds the channel's record by reference, so the rule sees its rings and
    // write position as they stand when the hop completes.
    spectralframes::stepRings (state, state.xRing.data(), state.yRing.data(), block.fftSize, block.hopSize,
                               x, y, out, numSamples, [&] { runFrame (state); });
}

void reserveSpectralChannels (std::vector<SpectralChannel>& records, int count)
{
    spectralframes::reserveRecords (records, count, [] (SpectralChannel& channel)
    {
        // Every ring gets the largest frame's length, so a later change of order never
        // reallocates.
        for (auto* ring : { &channel.xRing, &channel.yRing, &channel.outputRing })
            spectralframes::reserveBuffer (*ring, realfft::maxSize);
    });
}
} // namespace

void BlendEngine::setFftEngine (FftEngine engineToUse)
{
    fftEngine = engineToUse;
    // The transforms are rebuilt only if they were already prepared; otherwise
    // reserveSpectralStorage prepares them later with the stored engine.
    if (transforms.isPrepared())
        transforms.prepare (fftEngine);
}

void BlendEngine::reserveSpectralStorage (int numChannels)
{
    // Prepares again as well when the engine differs from the one the transforms were last
    // prepared with.
    if (! transforms.isPrepared() || transforms.getEngine() != fftEngine)
        transforms.prepare (fftEngine);
    // allocate returns at once when the buffers exist, so repeated calls only check.
    spectralWork.allocate();

    spectralframes::reserveRecords (fftVocoder.channelStates, numChannels, [] (StftChannel& channel)
    {
        for (auto* ring : { &channel.carrierRing, &channel.modulatorRing, &channel.outputRing })
            spectralframes::reserveBuffer (*ring, realfft::maxSize);
        spectralframes::reserveBuffer (channel.envelope, realfft::maxSize / 2 + 1);
    });

    spectralframes::reserveRecords (frequencySplice.channelStates, numChannels, [] (SpliceChannel& channel)
    {
        // The splice's rings take its fixed frame length, not the largest transform size.
        for (auto* ring : { &channel.xRing, &channel.yRing, &channel.outputRing })
            spectralframes::reserveBuffer (*ring, spliceFrameSize);
    });

    for (auto* block : { &spectralGate, &phaseSwap, &binInterleave })
        reserveSpectralChannels (block->channelStates, numChannels);
}

void BlendEngine::setupSpectralMode (int order, int numChannels, const float*& window, std::vector<SpectralChannel>& channelStates)
{
    // Without prepare (a setup called on its own) the storage is made here; after
    // prepare it exists for every channel the process calls can name.
    if (numChannels > 0)
        reserveSpectralStorage (numChannels);

    const int size = 1 << order;
    // The window stays null when the transforms were never prepared; with any channel,
    // reserveSpectralStorage has just prepared them.
    window = transforms.isPrepared() ? transforms.window (order) : nullptr;
    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = channelStates[(size_t) c];
        // Only the first size samples are cleared; frames at this order never read or write past
        // them.
        spectralframes::restartRings (channel, channel.xRing, channel.yRing, size);
    }
}

void BlendEngine::setupSpectralGate (int resolution, int numChannels, double sampleRate)
{
    auto& b = spectralGate;
    rebuildIfKeyChanged (b, resolution, numChannels, sampleRate, [&] (int order)
    {
        setupSpectralMode (order, numChannels, b.window, b.channelStates);
    });
}

void BlendEngine::setupPhaseSwap (int resolution, int numChannels, double sampleRate)
{
    auto& b = phaseSwap;
    rebuildIfKeyChanged (b, resolution, numChannels, sampleRate, [&] (int order)
    {
        setupSpectralMode (order, numChannels, b.window, b.channelStates);
    });
}

void BlendEngine::setupBinInterleave (int resolution, int numChannels, double sampleRate)
{
    auto& b = binInterleave;
    rebuildIfKeyChanged (b, resolution, numChannels, sampleRate, [&] (int order)
    {
        setupSpectralMode (order, numChannels, b.window, b.channelStates);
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

spectralframes::FrameTransforms BlendEngine::frameTransformsFor (int order) const noexcept
{
    // The returned object holds references to the engine's transforms and workspace, so it is
    // valid only while the engine lives.
    return { transforms, spectralWork, order };
}
