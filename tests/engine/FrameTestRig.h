#pragma once

#include "EngineTestRig.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Holds one engine and a full set of parameter records, so a test changes only
// the fields it cares about and runs blocks through BlendEngine::process.
struct FrameTestRig : EngineRecords
{
    BlendEngine engine;
    double sampleRate = 48000.0;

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
        EngineRecords::prepare (engine, channels, blockSize, rate);
    }

    void process (int algorithm, const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& y,
                  const juce::AudioBuffer<float>& mainInput, const juce::AudioBuffer<float>& sidechainInput,
                  juce::AudioBuffer<float>& out)
    {
        EngineRecords::process (engine, algorithm, x, y, mainInput, sidechainInput, out, sampleRate);
    }

    // Default routing: X is the main input, Y the sidechain.
    void process (int algorithm, const juce::AudioBuffer<float>& mainInput,
                  const juce::AudioBuffer<float>& sidechainInput, juce::AudioBuffer<float>& out)
    {
        process (algorithm, mainInput, sidechainInput, mainInput, sidechainInput, out);
    }
};
