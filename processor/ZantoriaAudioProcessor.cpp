/*
 * Runs the plug-in's lifecycle and audio path. Construction resolves the parameters and registers
 * the file formats. prepareToPlay readies the engine and file player with the current spectral
 * settings and reports latency. processBlock goes either to the standalone file player or to the
 * plug-in routing, then publishes the output level. processPluginBlock takes views of the main,
 * sidechain and output buses, publishes their levels and the sidechain flag, and either copies the
 * main input through or hands both inputs to the engine with every parameter record. Latency
 * reaches the host from two threads sharing reportedLatency and latencyLock: prepare waits for the
 * lock, while the audio thread only tries it.
 */
#include "processor/ZantoriaAudioProcessor.h"

#include "editor/ZantoriaPluginEditor.h"
#include "processor/ParameterLayout.h"
#include "processor/ParameterReaders.h"

#include <algorithm>
#include <cmath>

ZantoriaAudioProcessor::ZantoriaAudioProcessor()
    : juce::AudioProcessor (createBusesProperties()),
      apvts (*this, nullptr, juce::Identifier (stateType), createParameterLayout())
{
    // Needs apvts already built from the layout, so that each parameter's value pointer and range
    // can be looked up once here and read by position on the audio thread.
    resolveParameters();
    formatManager.registerBasicFormats();

    // The step atomics have no initializer in the class, so each one is given 0 here before any
    // reader can load it.
    for (auto& sequencer : stepValues)
        for (auto& step : sequencer)
            step.store (0.0f);
}

ZantoriaAudioProcessor::~ZantoriaAudioProcessor() = default;

juce::AudioProcessor::BusesProperties ZantoriaAudioProcessor::createBusesProperties()
{
    // The output is stereo in every wrapper, and only the plug-in adds inputs.
    auto properties = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    // The standalone app plays files instead of taking live inputs.
    if (juce::PluginHostType::getPluginLoadedAs() == wrapperType_Standalone)
        return properties;

    // The main input and the sidechain both start enabled; isBusesLayoutSupported still lets a
    // host disable either of them.
    return properties.withInput ("Input", juce::AudioChannelSet::stereo(), true)
                     .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
}

juce::AudioProcessorValueTreeState::ParameterLayout ZantoriaAudioProcessor::createParameterLayout()
{
    return buildParameterLayout();
}

const juce::String ZantoriaAudioProcessor::getName() const { return "Zantoria"; }

//==============================================================================
void ZantoriaAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;

    const auto interleave = getBinInterleaveParams();
    const auto swap = getPhaseSwapParams();
    const auto gate = getSpectralGateParams();
    const auto vocoder = getVocoderParams();

    // The engine is given at least one channel even when the host reports no outputs.
    engine.prepare (std::max (1, getTotalNumOutputChannels()), maximumExpectedSamplesPerBlock, sampleRate,
                    vocoder, gate, swap, interleave);

    // A project opened in a spectral mode reports its delay before processing starts.
    reportLatency (getEngineMode(), vocoder.resolution);

    prepareFilePlayer (newSampleRate, maximumExpectedSamplesPerBlock);
}

void ZantoriaAudioProcessor::releaseResources() {}

void ZantoriaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // The standalone app has no inputs: it plays the files its audio tabs loaded.
    if (wrapperType == wrapperType_Standalone)
        processStandaloneBlock (buffer);
    else
        processPluginBlock (buffer);

    // Measured after either path has written the output, so the meter shows what leaves the
    // plug-in; an empty block reads as 0.
    const auto outView = getBusView (buffer, false, 0);
    outputLevel.store (buffer.getNumSamples() > 0 ? outView.getMagnitude (0, outView.getNumSamples()) : 0.0f,
                       std::memory_order_relaxed);
}

void ZantoriaAudioProcessor::processPluginBlock (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    const auto mainView = getBusView (buffer, true, 0);
    const auto sideView = getBusView (buffer, true, 1);
    auto outView = getBusView (buffer, false, 0);

    // One condition for the flag and the routing: the view is empty when the bus is absent or
    // disabled, and also when the host buffer lacks its channels.
    const bool sidechainLive = sideView.getNumChannels() > 0 && numSamples > 0;
    sidechainConnected.store (sidechainLive);

    // Relaxed stores are enough here because only the editor's meters read these values.
    audio1Level.store (numSamples > 0 ? mainView.getMagnitude (0, mainView.getNumSamples()) : 0.0f, std::memory_order_relaxed);
    audio2Level.store (numSamples > 0 ? sideView.getMagnitude (0, sideView.getNumSamples()) : 0.0f, std::memory_order_relaxed);

    const int modeIndex = readModeIndex();
    const int algorithm = algorithmForMode (modeIndex);

    // Reported on pass-through blocks too, so the host's delay compensation stays put
    // while the sidechain comes and goes.
    reportLatencyFromBlock (algorithm, getVocoderParams().resolution);

    if (! sidechainLive)
    {
        passMainThrough (mainView, outView);
        return;
    }

    // The direction picks the engine's x and y: 0 gives x = main and y = sidechain, 1 swaps them,
    // and 2 gives main for both, because neither ternary picks the sidechain.
    const int direction = getDirection();
    const auto& x = direction == 1 ? sideView : mainView;
    const auto& y = direction == 0 ? sideView : mainView;

    // This call comes before the parameter records below are built, because it sets the block's
    // sequencer-2 target that a record may read in place of the raw value.
    const auto sequencer = runSequencers (algorithm, modeIndex);

    engine.process (algorithm, x, y, mainView, sideView, outView, sampleRate,
                    getVocoderParams(), getFmParams(), getMathParams(), getSidechainParams(),
                    getFreqSpliceParams(), getAmParams(), getSpectralGateParams(), getPhaseSwapParams(),
                    getBinInterleaveParams(), getProbabilisticParams(), getWsParams(), getScrubParams(),
                    getOutputStageParams(), sequencer);
}

void ZantoriaAudioProcessor::passMainThrough (const juce::AudioBuffer<float>& mainView, juce::AudioBuffer<float>& outView)
{
    // The shorter of the two views bounds the copy, so neither pointer is read or written past its
    // end.
    const auto numSamples = std::min (mainView.getNumSamples(), outView.getNumSamples());
    const auto mainChannels = mainView.getNumChannels();

    // Without a main input the output stays as the host delivered it.
    if (numSamples <= 0 || mainChannels == 0)
        return;

    for (int c = 0; c < outView.getNumChannels(); ++c)
    {
        // Output channels beyond the main input's count repeat its last channel; for example, a
        // mono input copies channel 0 into both stereo outputs.
        const auto* source = mainView.getReadPointer (std::min (c, mainChannels - 1));
        auto* destination = outView.getWritePointer (c);

        // Output and main input share memory when processing in place.
        if (source != destination)
            juce::FloatVectorOperations::copy (destination, source, numSamples);
    }
}

void ZantoriaAudioProcessor::reportLatency (int algorithm, int resolution)
{
    const int latency = BlendEngine::getLatencySamples (algorithm, resolution);
    const juce::ScopedLock sl (latencyLock);
    // exchange records the new value and returns the old one under the lock, so the host is told
    // only on a real change, and once per change even if prepare and a block race.
    if (reportedLatency.exchange (latency) != latency)
        setLatencySamples (latency);
}

void ZantoriaAudioProcessor::reportLatencyFromBlock (int algorithm, int resolution)
{
    const int latency = BlendEngine::getLatencySamples (algorithm, resolution);
    // This unlocked check keeps the audio thread away from the lock on every block where the
    // latency is unchanged.
    if (reportedLatency.load() == latency)
        return;

    // Never waits: while a restore is telling the host, this block leaves it and the next
    // one tries again.
    const juce::ScopedTryLock sl (latencyLock);
    // When the try fails, reportedLatency keeps its old value, so the next block still sees a
    // difference and tries again.
    if (sl.isLocked() && reportedLatency.exchange (latency) != latency)
        setLatencySamples (latency);
}

juce::AudioBuffer<float> ZantoriaAudioProcessor::getBusView (juce::AudioBuffer<float>& buffer, bool isInput, int busIndex)
{
    const auto* bus = getBus (isInput, busIndex);
    if (bus == nullptr || bus->getNumberOfChannels() == 0)
        return {};

    // A host buffer with fewer channels than the layout promises gives no view at all.
    const auto firstChannel = getChannelIndexInProcessBlockBuffer (isInput, busIndex, 0);
    // Example: a sidechain whose first channel is 2 and that has 2 channels needs a buffer of 4
    // channels, so a 3-channel host buffer yields an empty view rather than an out-of-range one.
    if (firstChannel + bus->getNumberOfChannels() > buffer.getNumChannels())
        return {};

    return getBusBuffer (buffer, isInput, busIndex);
}

//==============================================================================
double ZantoriaAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool ZantoriaAudioProcessor::acceptsMidi() const { return false; }
bool ZantoriaAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* ZantoriaAudioProcessor::createEditor()
{
    return new ZantoriaPluginEditor (*this);
}

bool ZantoriaAudioProcessor::hasEditor() const { return true; }

// A single fixed program: selecting or renaming it does nothing.
int ZantoriaAudioProcessor::getNumPrograms() { return 1; }
int ZantoriaAudioProcessor::getCurrentProgram() { return 0; }
void ZantoriaAudioProcessor::setCurrentProgram (int) {}
// A host lists the one program; a nameless one fails VST3 validation.
const juce::String ZantoriaAudioProcessor::getProgramName (int) { return "Default"; }
void ZantoriaAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
//==============================================================================
void ZantoriaAudioProcessor::updateTrackProperties (const TrackProperties& properties)
{
    // JUCE 7 gives the name as a plain string, empty when the host has none.
    const juce::SpinLock::ScopedLockType lock (trackNameLock);
    // The spin lock pairs with getTrackName, so a reader never copies the string while it is being
    // assigned.
    trackName = properties.name;
}

juce::String ZantoriaAudioProcessor::getTrackName() const
{
    const juce::SpinLock::ScopedLockType lock (trackNameLock);
    return trackName;
}

bool ZantoriaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto disabledOrStereo = [&] (const juce::AudioChannelSet& set)
    { return set.isDisabled() || set == stereo; };

    // The output must be stereo, and each input may be either stereo or disabled.
    if (layouts.getMainOutputChannelSet() != stereo)
        return false;

    if (! disabledOrStereo (layouts.getMainInputChannelSet()))
        return false;

    // A layout with fewer than two input buses, such as the standalone one, has no sidechain to
    // check.
    return layouts.inputBuses.size() < 2 || disabledOrStereo (layouts.inputBuses.getReference (1));
}

//==============================================================================
int ZantoriaAudioProcessor::getEngineMode() const { return algorithmForMode (readModeIndex()); }
int ZantoriaAudioProcessor::getMathOperator() const { return variantForMode (readModeIndex()); }

DialSlot ZantoriaAudioProcessor::getModTarget (int algorithm, int variant, int dial)
{
    return findDialSlot (algorithm, variant, dial);
}

int ZantoriaAudioProcessor::getDirection() const
{
    const auto direction = truncateToInt (readRawField<ParamIds::direction>(), 0, 0, 3);
    // 3, the only other value the clamp can give, routes like 0.
    return (direction == 1 || direction == 2) ? direction : 0;
}

float ZantoriaAudioProcessor::getStepValue (int sequencer, int step) const
{
    // Casting to unsigned turns a negative index into a huge value, so -1 fails the same single
    // comparison as an index past the end.
    if (static_cast<unsigned> (sequencer) >= (unsigned) numSequencers
        || static_cast<unsigned> (step) >= (unsigned) numSteps)
        return 0.0f;

    return stepValues[sequencer][step].load();
}

void ZantoriaAudioProcessor::setStepValue (int sequencer, int step, float value)
{
    if (static_cast<unsigned> (sequencer) >= (unsigned) numSequencers
        || static_cast<unsigned> (step) >= (unsigned) numSteps)
        return;

    // The value is widened to double before limiting, so every stored step lies in -1..1.
    stepValues[sequencer][step].store (limitStepValue (value));
}

float ZantoriaAudioProcessor::limitStepValue (double value)
{
    // Clamped in double, so that a huge value becomes an end of the range rather than an infinity.
    return std::isfinite (value) ? (float) std::clamp (value, -1.0, 1.0) : 0.0f;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The host-facing factory; whoever calls it owns the new processor.
    return new ZantoriaAudioProcessor();
}
