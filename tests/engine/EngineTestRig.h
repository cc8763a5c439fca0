#pragma once

#include "engine/BlendEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Every parameter record one BlendEngine::process call takes, defaults unless a test sets them.
struct EngineRecords
{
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

    void prepare (BlendEngine& engine, int channels, int blockSize, double sampleRate) const
    {
        engine.prepare (channels, blockSize, sampleRate, vocoder, gate, swap, interleave);
    }

    void process (BlendEngine& engine, int algorithm, const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y,
                  const juce::AudioBuffer<float>& mainInput, const juce::AudioBuffer<float>& sidechainInput,
                  juce::AudioBuffer<float>& out, double sampleRate) const
    {
        engine.process (algorithm, x, y, mainInput, sidechainInput, out, sampleRate, vocoder, fm, math, sidechain,
                        splice, am, gate, swap, interleave, probabilistic, ws, scrub, output, sequencer);
    }
};

// Runs whole blocks through BlendEngine::process with an output stage that is close
// to transparent, so a test can predict the output from a kernel's formula and the
// algorithm's makeup gain.
namespace enginerig
{
// Tone filters off and a ceiling of +60 dB: the soft clip's tanh is then nearly linear,
// and throughOutputStage() models what is left of it exactly.
constexpr float transparentCeilingDb = 60.0f;

inline OutputStageParams transparentOutputStage()
{
    OutputStageParams params;
    params.fxLowCutHz = 20.0f;
    params.fxHiCutHz = 20000.0f;
    params.heat = 0.0f;
    params.clipCeilingDb = transparentCeilingDb;
    return params;
}

// What the transparent output stage makes of one kernel output sample.
inline float throughOutputStage (float kernelSample, float makeupGain)
{
    const float ceiling = std::pow (10.0f, transparentCeilingDb * 0.05f);
    return std::tanh (makeupGain * kernelSample / ceiling) * ceiling;
}

struct Settings : EngineRecords
{
    Settings() { output = transparentOutputStage(); }
};

inline void prepare (BlendEngine& engine, int channels, int blockSize, double sampleRate)
{
    engine.prepare (channels, blockSize, sampleRate, VocoderParams {}, SpectralGateParams {},
                    PhaseSwapParams {}, BinInterleaveParams {});
}

// One block with X as the main input and Y as the sidechain input.
inline juce::AudioBuffer<float> process (BlendEngine& engine, int algorithm, const juce::AudioBuffer<float>& x,
                                         const juce::AudioBuffer<float>& y, int outputChannels,
                                         double sampleRate, const Settings& s)
{
    juce::AudioBuffer<float> output (outputChannels, x.getNumSamples());
    output.clear();
    s.process (engine, algorithm, x, y, x, y, output, sampleRate);
    return output;
}
} // namespace enginerig
