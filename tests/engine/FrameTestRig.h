#pragma once

#include "engine/BlendEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Holds one engine and a full set of parameter records, so a test changes only
// the fields it cares about and runs blocks through BlendEngine::process.
struct FrameTestRig
{
    BlendEngine engine;
    double sampleRate = 48000.0;

    VocoderParams vocoder;
    FmParams fm;
    MathParams math;
    SidechainParams sidechain;
    FreqSpliceParams splice;
    AmParams am;
    SpectralGateParams gate;
    PhaseSwapParams swap;
    BinInterleaveParams interleave;
    ProbabilisticParams probabilistic;
    WsParams ws;
    ScrubParams scrub;
    OutputStageParams output;
    SequencerBlockState sequencer;

    // The tone stage off and the clip at 0 dBFS, so output = tanh (levels mix).
    void makeToneStageTransparent()
    {
        output.fxLowCutHz = 20.0f;
        output.fxHiCutHz = 20000.0f;
        output.heat = 0.0f;
        output.clipCeilingDb = 0.0f;
        output.outputVolDb = 0.0f;
    }

    void prepare (int channels, int blockSize, double rate = 48000.0)
    {
        sampleRate = rate;
        engine.prepare (channels, blockSize, rate, vocoder, gate, swap, interleave);
    }

    void process (int algorithm, const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y,
                  const juce::AudioBuffer<float>& mainInput, const juce::AudioBuffer<float>& sidechainInput,
                  juce::AudioBuffer<float>& out)
    {
        engine.process (algorithm, x, y, mainInput, sidechainInput, out, sampleRate,
                        vocoder, fm, math, sidechain, splice, am, gate, swap, interleave,
                        probabilistic, ws, scrub, output, sequencer);
    }

    // Default routing: X is the main input, Y the sidechain.
    void process (int algorithm, const juce::AudioBuffer<float>& mainInput,
                  const juce::AudioBuffer<float>& sidechainInput, juce::AudioBuffer<float>& out)
    {
        process (algorithm, mainInput, sidechainInput, mainInput, sidechainInput, out);
    }
};
