/*
 * Tests ZantoriaAudioProcessor as a host meets it: how it describes itself, its buses and accepted
 * layouts, the standalone build without inputs, the step-value accessors, the track name, engine
 * preparation, audio passed through with the sidechain off, and saving and restoring state. Most
 * tests use the processor held by the ProcessorTest fixture, and layoutOf and testsignals build
 * layouts and buffers. The standalone test builds its own processor inside
 * ScopedStandaloneWrapper.
 */
#include "ProcessorTestSupport.h"
#include "BusLayouts.h"
#include "TestSignals.h"

#include <limits>

namespace
{
const auto stereo = juce::AudioChannelSet::stereo();
const auto mono = juce::AudioChannelSet::mono();
const auto disabled = juce::AudioChannelSet::disabled();

// Builds the processor the standalone app would, and restores the plug-in wrapper type after.
struct ScopedStandaloneWrapper
{
    // Both the current wrapper type and the type for the next new plug-in are set before a
    // processor is built. The standalone test declares this object before its processor, so the
    // processor is destroyed first and only then are both types reset to wrapperType_Undefined.
    ScopedStandaloneWrapper()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    }
    ~ScopedStandaloneWrapper()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }
};
} // namespace

using Processor = ProcessorTest;

TEST_F (Processor, FreshInstanceDescribesItself)
{
    EXPECT_EQ (processor->getName(), "Zantoria");
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor->getNumPrograms(), 1);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    EXPECT_EQ (processor->getProgramName (0), "Default");
    EXPECT_TRUE (processor->hasEditor());
    // Before prepareToPlay the processor reports 44100 Hz.
    EXPECT_EQ (processor->sampleRate, 44100.0);
    EXPECT_TRUE (processor->getTrackName().isEmpty());
    EXPECT_EQ (processor->apvts.state.getType().toString(), "Zantoria");
    EXPECT_GT (processor->formatManager.getNumKnownFormats(), 0);
}

TEST_F (Processor, DeclaresInputSidechainAndOutputBuses)
{
    ASSERT_EQ (processor->getBusCount (true), 2);
    ASSERT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    for (auto* bus : { processor->getBus (true, 0), processor->getBus (true, 1), processor->getBus (false, 0) })
    {
        EXPECT_EQ (bus->getCurrentLayout(), stereo);
        EXPECT_TRUE (bus->isEnabledByDefault());
    }
}

TEST_F (Processor, AcceptsAndRefusesLayouts)
{
    struct Case { juce::AudioChannelSet main, side, out; bool accepted; };
    // The main and sidechain inputs may each be stereo or disabled, and the output must be stereo.
    // Mono, quadraphonic and 5.1 are refused wherever they appear.
    const Case cases[] = {
        { stereo, stereo, stereo, true },
        { stereo, disabled, stereo, true },
        { disabled, stereo, stereo, true },
        { disabled, disabled, stereo, true },
        { stereo, stereo, mono, false },
        { stereo, stereo, disabled, false },
        { stereo, stereo, juce::AudioChannelSet::create5point1(), false },
        { mono, stereo, stereo, false },
        { stereo, mono, stereo, false },
        { juce::AudioChannelSet::quadraphonic(), stereo, stereo, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor->checkBusesLayoutSupported (layoutOf (c.main, c.side, c.out)), c.accepted)
            << c.main.getDescription() << " / " << c.side.getDescription() << " / " << c.out.getDescription();

    // A layout that lists no sidechain bus at all is accepted too.
    juce::AudioProcessor::BusesLayout withoutSidechain;
    withoutSidechain.inputBuses.add (stereo);
    withoutSidechain.outputBuses.add (stereo);
    EXPECT_TRUE (processor->isBusesLayoutSupported (withoutSidechain));
}

TEST_F (Processor, StandaloneHasNoInputsAndStaysSilent)
{
    ScopedStandaloneWrapper standalone;
    ZantoriaAudioProcessor app;
    EXPECT_EQ (app.getBusCount (true), 0);
    EXPECT_EQ (app.getBusCount (false), 1);

    // Even with a DC input of 0.5, the output is silenced, and the saved state is empty.
    app.prepareToPlay (48000.0, 64);
    auto buffer = testsignals::dc (2, 64, 0.5f);
    juce::MidiBuffer midi;
    app.processBlock (buffer, midi);
    EXPECT_EQ (testsignals::peak (buffer), 0.0f);

    juce::MemoryBlock state;
    app.getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);
}

TEST_F (Processor, StepAccessorsIgnoreIndicesOutOfRange)
{
    // Sequencer 1, step 15 is the last valid slot; sequencers run 0 to 1 and steps 0 to 15.
    processor->setStepValue (1, 15, 0.5f);
    EXPECT_EQ (processor->stepValues[1][15].load(), 0.5f);
    EXPECT_EQ (processor->getStepValue (1, 15), 0.5f);

    // Step [0][3] is cleared so that only [1][15] can be nonzero in the final count.
    processor->setStepValue (0, 3, 0.0f);

    for (const auto& [sequencer, step] : { std::pair { 0, -1 }, { 0, 16 }, { 2, 0 }, { -1, 0 } })
    {
        processor->setStepValue (sequencer, step, 0.25f);
        // An out-of-range index neither stores a value nor reads one; the getter returns 0.
        EXPECT_EQ (processor->getStepValue (sequencer, step), 0.0f) << sequencer << ", " << step;
    }

    int nonZero = 0;
    for (auto& sequencer : processor->stepValues)
        for (auto& value : sequencer)
            nonZero += value.load() != 0.0f ? 1 : 0;
    EXPECT_EQ (nonZero, 1);
}

TEST_F (Processor, StepValuesAreKeptWithinTheBipolarRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float given; float stored; };
    // Values are clamped to [−1, 1]; NaN and both infinities are stored as 0.
    const Case cases[] = { { 0.3f, 0.3f }, { -1.0f, -1.0f }, { 7.0f, 1.0f }, { -3.0e38f, -1.0f },
                           { nan, 0.0f }, { inf, 0.0f }, { -inf, 0.0f } };
    for (const auto& c : cases)
    {
        // Setting 0.5 first means a stored 0 or ±1 can only come from the value given next.
        processor->setStepValue (0, 3, 0.5f);
        processor->setStepValue (0, 3, c.given);
        EXPECT_EQ (processor->getStepValue (0, 3), c.stored) << c.given;
    }
}

TEST_F (Processor, TrackNameFollowsTheHost)
{
    juce::AudioProcessor::TrackProperties properties;
    properties.name = "Vocals";
    processor->updateTrackProperties (properties);
    EXPECT_EQ (processor->getTrackName(), "Vocals");

    // Empty track properties clear the name.
    processor->updateTrackProperties ({});
    EXPECT_TRUE (processor->getTrackName().isEmpty());
}

TEST_F (Processor, PrepareToPlayPreparesTheEngine)
{
    processor->prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor->sampleRate, 48000.0);
    EXPECT_EQ (processor->engine.getPreparedChannels(), 2);
    EXPECT_EQ (processor->engine.getPreparedBlockSize(), 256);
    processor->releaseResources();
    // releaseResources leaves the engine's prepared channel count at 2.
    EXPECT_EQ (processor->engine.getPreparedChannels(), 2);
}

TEST_F (Processor, PassesAudioOneThroughForAnyBlockSizeWithoutSidechain)
{
    ASSERT_TRUE (processor->getBus (true, 1)->enable (false));
    processor->prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;

    // Blocks larger than announced must work too.
    for (const int samples : { 0, 1, 7, 512, 2048 })
    {
        auto buffer = testsignals::noise (2, samples, 42, 0.5f);
        const auto main = buffer;

        processor->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
                ASSERT_EQ (buffer.getSample (c, i), main.getSample (c, i)) << samples << " samples, channel " << c;
    }
}

TEST_F (Processor, DisabledMainInputLeavesTheOutputAloneWithoutSidechain)
{
    // With no main input there is nothing to pass through: the output stays as it came.
    ASSERT_TRUE (processor->getBus (true, 0)->enable (false));
    ASSERT_TRUE (processor->getBus (true, 1)->enable (false));
    processor->prepareToPlay (44100.0, 32);

    auto buffer = testsignals::dc (2, 32, 0.75f);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 31), 0.75f);
    EXPECT_EQ (buffer.getSample (1, 0), 0.75f);
}

TEST_F (Processor, ShortHostBufferIsLeftAlone)
{
    processor->prepareToPlay (44100.0, 32);
    // A one-channel buffer against the stereo layout is returned with its samples unchanged.
    auto buffer = testsignals::dc (1, 32, 0.5f); // fewer channels than the layout promises
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 0), 0.5f);
}

TEST_F (Processor, ParametersSurviveASaveAndRestore)
{
    setRaw (ParamIds::heat, 80.0f);
    setRaw (ParamIds::mode, 5.0f);
    juce::MemoryBlock state;
    processor->getStateInformation (state);

    ZantoriaAudioProcessor restored;
    int notices = 0;
    // The callback counts restores; only the one valid state may trigger it.
    restored.onStateRestored = [&] { ++notices; };
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.apvts.getRawParameterValue (ParamIds::heat)->load(), 80.0f);
    EXPECT_EQ (restored.apvts.getRawParameterValue (ParamIds::mode)->load(), 5.0f);
    EXPECT_EQ (notices, 1);

    const char garbage[] = "not a state";
    // Garbage bytes and a null pointer with size 0 fire no notice and keep heat at 80.
    restored.setStateInformation (garbage, (int) sizeof (garbage));
    restored.setStateInformation (nullptr, 0);
    EXPECT_EQ (notices, 1);
    EXPECT_EQ (restored.apvts.getRawParameterValue (ParamIds::heat)->load(), 80.0f);
}

TEST_F (Processor, CreatesAnEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    ASSERT_NE (editor, nullptr);
    // The editor refers back to this processor. The unique_ptr deletes the editor when the test
    // ends.
    EXPECT_EQ (&editor->processor, processor.get());
}
