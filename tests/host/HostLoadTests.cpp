// Loads the freshly built VST3 bundle through JUCE's VST3 hosting, as a DAW does, and
// checks what a host sees of it.

#include "BusLayouts.h"
#include "HostedPlugin.h"
#include "TestSignals.h"

#include <cmath>

namespace
{
// Normalised defaults travel as doubles through VST3 and back to float.
constexpr float kNormalisedTolerance = 1.0e-6f;

// What a host can see of each parameter: its name and normalised default.
struct HostParameter
{
    const char* name;
    // The range bounds and default are in the parameter's own units; skew is the exponent applied
    // to the proportion of the range when it is normalised.
    float start, end, skew, defaultValue; // items: start 0, end items - 1
};

// Maps a default into 0..1 as the host sees it. For example, Morph gives (50 - 0) / 100 = 0.5, and
// FX HiCut gives ((8000 - 200) / 19800)^0.3, about 0.756.
float normalised (const HostParameter& p)
{
    return std::pow ((p.defaultValue - p.start) / (p.end - p.start), p.skew);
}

// The order must match the plug-in's parameter order, because the listing test compares by index.
// There are 60 entries, so the bypass parameter the VST3 layer appends sits at index 60.
const HostParameter hostParameters[] = {
    { "Morph", 0, 100, 1, 50 },          { "Blend Mode", 0, 21, 1, 0 },       { "Direction", 0, 2, 1, 0 },
    { "FX LowCut", 20, 2000, 0.3f, 20 }, { "Heat", 0, 200, 1, 0 },            { "FX HiCut", 200, 20000, 0.3f, 8000 },
    { "FX Level", 0, 100, 1, 100 },      { "Signal 1", 0, 100, 1, 0 },        { "Signal 2", 0, 100, 1, 0 },
    { "Output Volume", -60, 6, 1, 0 },   { "Clip Ceiling", -12, 0, 1, -0.3f }, { "Resolution", 0, 12, 1, 7 },
    { "Voc Attack", 0.5f, 50, 0.5f, 5 }, { "Voc Release", 5, 500, 0.5f, 50 }, { "HF Emphasis", -12, 12, 1, 0 },
    { "Voc Drive", 0, 100, 1, 50 },      { "Math Balance", 0, 100, 1, 50 },   { "Math Rectify", 0, 100, 1, 0 },
    { "Math Tame", 0, 100, 1, 100 },     { "Math Drive", 0, 100, 1, 0 },      { "Math DC Offset", 0, 100, 1, 0 },
    { "Math Tilt", -100, 100, 1, 0 },    { "SC Attack", 0.5f, 50, 0.5f, 0.5f }, { "SC Release", 5, 500, 0.5f, 5 },
    { "SC Threshold", 0, 100, 1, 0 },    { "SC Depth", 0, 100, 1, 100 },      { "SG Threshold", 0, 100, 1, 25 },
    { "SG Tilt", -100, 100, 1, 0 },      { "PS Amount", 0, 100, 1, 100 },     { "PS Tilt", -100, 100, 1, 0 },
    { "BI Chunk", 0, 3, 1, 0 },          { "BI Tilt", -100, 100, 1, 0 },      { "Prob Bias", -100, 100, 1, 0 },
    { "Prob Hold", 0, 100, 1, 5 },       { "Prob Stereo", 0, 100, 1, 100 },   { "Prob Crossfade", 0, 50, 1, 0 },
    { "WS Window", 1, 50, 1, 10 },       { "WS Drive", 0, 200, 1, 100 },      { "WS Smoothing", 0, 100, 1, 0 },
    { "Scrub Scale", 0, 200, 1, 50 },    { "Scrub Bias", -100, 100, 1, 0 },   { "Scrub Smoothing", 0, 100, 1, 0 },
    { "FS Crossover", 100, 10000, 0.3f, 1000 }, { "FS Width", 0, 100, 1, 0 }, { "FS Tilt", -100, 100, 1, 0 },
    { "FS LFO Rate", 0, 20, 1, 0 },      { "AM Depth", 0, 100, 1, 100 },      { "AM DC Offset", 0, 100, 1, 50 },
    { "AM LFO Rate", 0, 20, 1, 0 },      { "FM Depth", 0, 100, 1, 50 },       { "FM Feedback", 0, 100, 1, 0 },
    { "Smoothing", 0, 100, 1, 100 },     { "Sequencer On", 0, 1, 1, 0 },      { "Bars", 0, 8, 1, 0 },
    { "Divider", 0, 7, 1, 0 },           { "Smoothing 2", 0, 100, 1, 100 },   { "Sequencer 2 On", 0, 1, 1, 0 },
    { "Bars 2", 0, 8, 1, 0 },            { "Divider 2", 0, 7, 1, 0 },         { "Mod 2 Target", 0, 4, 1, 0 },
};
} // namespace

// These are the name, vendor, version and category fields a host shows in its plug-in list, all
// read from the scanned description.
TEST_F (HostedPlugin, DescribesItselfAsAnEffect)
{
    EXPECT_EQ (description.name, "Zantoria");
    EXPECT_EQ (description.manufacturerName, "Gorvane Audio");
    EXPECT_EQ (description.version, "1.0.3");
    EXPECT_EQ (description.category, "Fx");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "Zantoria");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (HostedPlugin, ShowsThreeStereoBuses)
{
    // Two inputs, main and sidechain, and one output.
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    for (auto* bus : { plugin->getBus (true, 0), plugin->getBus (true, 1), plugin->getBus (false, 0) })
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo()) << bus->getName();
}

// Rows that disable the main input or the sidechain are accepted; any mono bus is refused.
TEST_F (HostedPlugin, AcceptsAndRefusesLayoutsWhileInactive)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto disabled = juce::AudioChannelSet::disabled();

    struct Case { juce::AudioChannelSet main, side, out; bool accepted; };
    const Case cases[] = {
        { stereo, stereo, stereo, true },
        { stereo, disabled, stereo, true },
        { disabled, stereo, stereo, true },
        { stereo, stereo, mono, false },
        { mono, stereo, stereo, false },
        { stereo, mono, stereo, false },
    };
    // The three channel sets are printed with a failure, so it is clear which row failed.
    for (const auto& c : cases)
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (c.main, c.side, c.out)), c.accepted)
            << c.main.getDescription() << " / " << c.side.getDescription() << " / " << c.out.getDescription();
}

TEST_F (HostedPlugin, ListsTheParametersInOrderWithTheirDefaults)
{
    const auto& parameters = plugin->getParameters();
    constexpr int declared = (int) std::size (hostParameters);
    // For example, 60 declared entries plus the appended bypass parameter give 61.
    ASSERT_EQ (parameters.size(), declared + 1) << "the VST3 layer appends its bypass parameter";

    for (int i = 0; i < declared; ++i)
    {
        const auto& expected = hostParameters[i];
        SCOPED_TRACE (expected.name);
        // A limit of 100 characters is long enough that no name here is cut short before it is
        // compared.
        EXPECT_EQ (parameters[i]->getName (100), expected.name);
        EXPECT_TRUE (parameters[i]->isAutomatable());
        EXPECT_NEAR (parameters[i]->getDefaultValue(), normalised (expected), kNormalisedTolerance);
        // A freshly created instance has had nothing changed, so its current value must still
        // equal the default.
        EXPECT_NEAR (parameters[i]->getValue(), normalised (expected), kNormalisedTolerance);
    }

    auto* bypass = parameters[declared];
    EXPECT_EQ (bypass, plugin->getBypassParameter());
    EXPECT_EQ (bypass->getName (100), "Bypass");
    // Bypass starts off, so the processing tests below run the effect and not a pass-through.
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

TEST_F (HostedPlugin, ProcessingWithALiveSidechainGivesFiniteOutput)
{
    // The sidechain is checked only after prepareToPlay, because it must still be enabled when the
    // plug-in is prepared.
    plugin->prepareToPlay (hostSampleRate, hostBlockSize);
    ASSERT_TRUE (plugin->getBus (true, 1)->isEnabled());

    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // Four channels cover the stereo main input and the stereo sidechain. The seed changes on
        // each block, so no block repeats.
        auto buffer = testsignals::noise (4, hostBlockSize, 7 + block, 0.5f);
        plugin->processBlock (buffer, midi);
        ASSERT_TRUE (testsignals::allFinite (buffer)) << "block " << block;
    }
}

namespace
{
// A transport a host would supply: playing at 120 bpm in 4/4.
struct HostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }
    double ppq = 0.0;
};

// Blend Mode rows as the host sees the choice, normalised over its 22 entries.
constexpr float classicVocoderMode = 0.0f;
// The 22 choice entries span 0..1 in 21 steps, so row 1 sits at 1/21.
constexpr float fftVocoderMode = 1.0f / 21.0f;

// Latency changes reach the host through the wrapper's message-thread notification.
void pumpMessages()
{
    // Runs the message loop for 200 ms so that queued notifications are delivered.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}
} // namespace

TEST_F (HostedPlugin, PassesAudioOneThroughWithTheSidechainDisabled)
{
    // Disabling the sidechain before prepareToPlay leaves two channels, so the buffer carries only
    // the main pair. The output must be bit-identical to the input.
    ASSERT_TRUE (plugin->getBus (true, 1)->enable (false));
    plugin->prepareToPlay (hostSampleRate, hostBlockSize);

    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        auto buffer = testsignals::noise (2, hostBlockSize, 30 + block, 0.5f);
        const auto input = buffer;
        plugin->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < hostBlockSize; ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "block " << block;
    }
}

TEST_F (HostedPlugin, BlendsTheSidechainAndReportsLatencyChanges)
{
    HostPlayHead playHead;
    plugin->setPlayHead (&playHead);
    auto* mode = plugin->getParameters()[1];
    ASSERT_EQ (mode->getName (100), "Blend Mode");

    plugin->prepareToPlay (hostSampleRate, hostBlockSize);
    juce::MidiBuffer midi;

    // Returns the largest absolute change that processing made on channel 0 across the given
    // number of blocks.
    const auto runBlocks = [&] (int count)
    {
        float changed = 0.0f;
        for (int block = 0; block < count; ++block)
        {
            auto buffer = testsignals::noise (4, hostBlockSize, 60 + block, 0.5f);
            const auto input = buffer;
            plugin->processBlock (buffer, midi);
            EXPECT_TRUE (testsignals::allFinite (buffer));
            for (int i = 0; i < hostBlockSize; ++i)
                changed = std::max (changed, std::abs (buffer.getSample (0, i) - input.getSample (0, i)));
            // At 120 bpm there are 2 quarter notes per second, so each block advances 512 / 48000
            // × 2, about 0.0213 quarter notes.
            playHead.ppq += hostBlockSize / hostSampleRate * 2.0;
        }
        // Messages are pumped after the blocks, because a latency change made during processing
        // only reaches getLatencySamples through the message thread.
        pumpMessages();
        return changed;
    };

    mode->setValueNotifyingHost (classicVocoderMode);
    EXPECT_GT (runBlocks (8), 0.01f) << "a live sidechain is blended, not passed through";
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    mode->setValueNotifyingHost (fftVocoderMode);
    runBlocks (2);
    // This number is tied to the default Resolution of 7. If that default or the FFT size changes,
    // this expectation must change with it.
    EXPECT_EQ (plugin->getLatencySamples(), 128) << "FFT Vocoder at resolution 7";

    mode->setValueNotifyingHost (classicVocoderMode);
    runBlocks (2);
    EXPECT_EQ (plugin->getLatencySamples(), 0);
}
