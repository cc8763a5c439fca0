#pragma once

#include "processor/ModeCatalogue.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

// A host transport that plays at 120 beats per minute in 4/4 and moves on with every block.
class PlayingTransport final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppqPosition);
        return info;
    }

    void advance (int samples, double sampleRate) { ppqPosition += samples * bpm / 60.0 / sampleRate; }

private:
    static constexpr double bpm = 120.0;
    double ppqPosition = 0.0;
};

// The processor as a host runs it: stereo main input, live stereo sidechain, stereo output,
// blocks handed over in one host buffer of four channels (main, then sidechain) whose first
// two channels carry the output back.
class RealtimeRig
{
public:
    static constexpr int channelsPerBus = 2;

    RealtimeRig() { startFreshProcessor(); }

    // A new processor instance, as a host creates one, with the rig's layout and transport.
    void startFreshProcessor()
    {
        processor = std::make_unique<ZantoriaAudioProcessor>();
        transport = {};
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);
        processor->setPlayHead (&transport);
    }

    void prepare (double newSampleRate, int maximumBlockSize)
    {
        sampleRate = newSampleRate;
        processor->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        processor->prepareToPlay (sampleRate, maximumBlockSize);
        hostBuffer.setSize (2 * channelsPerBus, std::max (maximumBlockSize, 1));
    }

    void setRaw (const char* parameterId, float rawValue)
    {
        auto* parameter = processor->apvts.getParameter (parameterId);
        ASSERT_NE (parameter, nullptr) << parameterId;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    void setNormalised (const char* parameterId, float normalisedValue)
    {
        auto* parameter = processor->apvts.getParameter (parameterId);
        ASSERT_NE (parameter, nullptr) << parameterId;
        parameter->setValueNotifyingHost (normalisedValue);
    }

    float raw (const char* parameterId) const { return processor->apvts.getRawParameterValue (parameterId)->load(); }

    void setMode (int modeIndex) { setRaw (ParamIds::mode, (float) modeIndex); }

    void setAllSteps (int sequencer, float value)
    {
        for (int step = 0; step < ZantoriaAudioProcessor::numSteps; ++step)
            processor->setStepValue (sequencer, step, value);
    }

    // Copies samples [offset, offset + numSamples) of both inputs into the host buffer,
    // which grows only here, outside the processor's call.
    void loadBlock (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& side,
                    int offset, int numSamples)
    {
        hostBuffer.setSize (2 * channelsPerBus, numSamples, false, false, true);
        for (int c = 0; c < channelsPerBus; ++c)
        {
            hostBuffer.copyFrom (c, 0, main, c, offset, numSamples);
            hostBuffer.copyFrom (channelsPerBus + c, 0, side, c, offset, numSamples);
        }
    }

    void runLoadedBlock()
    {
        processor->processBlock (hostBuffer, midi);
        transport.advance (hostBuffer.getNumSamples(), sampleRate);
    }

    void processBlock (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& side,
                       int offset, int numSamples)
    {
        loadBlock (main, side, offset, numSamples);
        runLoadedBlock();
    }

    // The output of the last block: the host buffer's first two channels.
    float outputSample (int channel, int index) const { return hostBuffer.getSample (channel, index); }

    // The ceiling the output stage clips to times the output volume, from the raw dB values.
    float outputLimit() const
    {
        const auto ceilingDb = raw (ParamIds::clipCeilingDb);
        const auto volumeDb = raw (ParamIds::outputVolDb);
        const auto ceiling = ceilingDb > -100.0f ? std::pow (10.0f, ceilingDb * 0.05f) : 0.0f;
        const auto volume = volumeDb > -60.0f ? std::pow (10.0f, volumeDb * 0.05f) : 0.0f;
        return ceiling * volume;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::unique_ptr<ZantoriaAudioProcessor> processor;
    PlayingTransport transport;
    juce::AudioBuffer<float> hostBuffer;
    juce::MidiBuffer midi;
    double sampleRate = 44100.0;
};

inline std::string modeTestName (const ::testing::TestParamInfo<int>& info)
{
    std::string name;
    for (const char* c = modeTable[(size_t) info.param].name; *c != 0; ++c)
        if (std::isalnum ((unsigned char) *c))
            name += *c;
    return name;
}
