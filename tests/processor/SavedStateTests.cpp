/*
 * Tests that the processor's saved state round-trips parameters, both sequencers' steps and the UI
 * theme, and that renamed, missing, unreadable or crafted input is either applied or refused. Most
 * tests go through the SavedState fixture, which wraps getStateInformation and setStateInformation
 * and counts calls to onStateRestored. BlockRunner plays the host's audio thread, calling
 * processBlock in a loop while the test restores state from its own thread. This checks that
 * output stays finite and that latency tracks the restored mode. The last two tests check
 * StateRestoredCallback alone: clearing it waits for a call in progress, and a call may clear it.
 */
#include "CraftedStates.h"
#include "ProcessorTestSupport.h"
#include "TestSignals.h"

#include "editor/ThemePalette.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 256;

// Runs blocks with a live sidechain on a thread of its own, as a host's audio thread, until destroyed.
class BlockRunner
{
public:
    explicit BlockRunner (ZantoriaAudioProcessor& processorToRun)
        : processor (processorToRun), thread ([this] { run(); })
    {
    }

    ~BlockRunner()
    {
        // The loop checks stop once per block, so destruction waits for the current block to end
        // before joining.
        stop = true;
        thread.join();
    }

    // Returns once the given number of blocks have run from start to end after this call.
    void waitForBlocks (int count) const
    {
        // The +1 covers a block that may already be in progress when this is called: with
        // blocksRun at 10 and count 2, block 11 may have started earlier, so only blocks 12 and 13
        // surely started after the call.
        const int target = blocksRun.load() + count + 1;
        while (blocksRun.load() < target)
            std::this_thread::yield();
    }

    std::atomic<bool> outputFinite { true };
    // Host automation between the first two modes, one change per block, delivered on the
    // audio thread as a VST3 host delivers it.
    std::atomic<bool> automateMode { false };

private:
    void run()
    {
        // Fixed seed 17, so every run feeds the same four-channel noise; four channels give the
        // sidechain input buses real signal.
        const auto input = testsignals::noise (4, kBlockSize, 17, 0.5f);
        juce::AudioBuffer<float> buffer (4, kBlockSize);
        juce::MidiBuffer midi;
        auto* mode = processor.apvts.getParameter (ParamIds::mode);
        while (! stop.load())
        {
            if (automateMode.load())
            {
                // Alternates mode 0 and 1 by block parity: block 6 sets mode 0 and block 7 sets
                // mode 1, so each block changes the mode and its latency.
                const auto value = mode->convertTo0to1 ((float) (blocksRun.load() % 2));
                mode->setValue (value);
                mode->sendValueChangedMessageToListeners (value);
            }

            // processBlock overwrites the buffer in place, so each block starts again from the
            // same input; passing true reuses the buffer's storage.
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            if (! testsignals::allFinite (buffer))
                outputFinite = false;
            // Counted only after the block's output has been checked, so waitForBlocks sees
            // finished blocks.
            ++blocksRun;
        }
    }

    ZantoriaAudioProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<int> blocksRun { 0 };
    // Declared last so every other member, blocksRun and stop included, is initialised before the
    // thread starts calling run().
    std::thread thread;
};

class SavedState : public ProcessorTest
{
protected:
    // The palette pointer is process-wide: every test leaves it as it found it.
    void TearDown() override { currentPalette.store (&lightPalette); }

    std::unique_ptr<juce::XmlElement> savedXml()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        // Returns null when the block holds no readable XML, which the tests assert against before
        // using the result.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    int restore (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        int notices = 0;
        // Counts how many times the processor reports a restore during this one call; applied
        // blocks give 1 and refused blocks 0.
        processor->onStateRestored = [&notices] { ++notices; };
        processor->setStateInformation (block.getData(), (int) block.getSize());
        // Cleared at once, since the lambda refers to a local that is gone after return.
        processor->onStateRestored = nullptr;
        return notices;
    }

    int restoreBlock (const juce::MemoryBlock& block)
    {
        int notices = 0;
        processor->onStateRestored = [&notices] { ++notices; };
        processor->setStateInformation (block.getData(), (int) block.getSize());
        processor->onStateRestored = nullptr;
        return notices;
    }

    // Two blocks with a live sidechain in each mode, with the restored steps and parameters.
    void expectFiniteOutputInEveryMode()
    {
        juce::MidiBuffer midi;
        for (int mode = 0; mode < numModes; ++mode)
        {
            setRaw (ParamIds::mode, (float) mode);
            for (int block = 0; block < 2; ++block)
            {
                // Seed 2 * mode + block gives each block of each mode its own noise.
                auto buffer = testsignals::noise (4, kBlockSize, 2 * mode + block, 0.5f);
                processor->processBlock (buffer, midi);
                ASSERT_TRUE (testsignals::allFinite (buffer)) << modeTable[(size_t) mode].name;
            }
        }
    }
};
} // namespace

TEST_F (SavedState, FreshSaveHoldsDefaultsZeroStepsAndTheLightTheme)
{
    const auto xml = savedXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Zantoria");
    // The parameters followed by StepSequencer and UIPrefs; index 61 is checked for UIPrefs below.
    EXPECT_EQ (xml->getNumChildElements(), 62);

    // The parameters in the host's order, each with its default (as its step makes it).
    ASSERT_EQ (craftedstates::savedParameterOrder (*xml).size(), numParameters);
    for (int i = 0; i < numParameters; ++i)
    {
        const auto& definition = parameterDefinitions[(size_t) i];
        const auto* param = xml->getChildElement (i);
        EXPECT_EQ (param->getStringAttribute ("id"), definition.id);
        const auto* parameter = processor->apvts.getParameter (definition.id);
        // NaN as the fallback makes a missing value attribute fail the comparison instead of
        // matching a default.
        EXPECT_EQ ((float) param->getDoubleAttribute ("value", std::nan ("")),
                   parameter->convertFrom0to1 (parameter->getDefaultValue())) << definition.id;
    }

    auto* steps = xml->getChildByName ("StepSequencer");
    ASSERT_NE (steps, nullptr);
    // Sixteen steps per sequencer: s0 to s15 for the first and m1s0 to m1s15 for the second.
    ASSERT_EQ (steps->getNumAttributes(), 32);
    EXPECT_EQ (steps->getAttributeName (0), "s0");
    EXPECT_EQ (steps->getAttributeName (15), "s15");
    EXPECT_EQ (steps->getAttributeName (16), "m1s0");
    EXPECT_EQ (steps->getAttributeName (31), "m1s15");
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (steps->getDoubleAttribute (steps->getAttributeName (i), 1.0), 0.0);

    auto* prefs = xml->getChildByName ("UIPrefs");
    ASSERT_NE (prefs, nullptr);
    EXPECT_EQ (prefs->getStringAttribute ("theme"), "0");
    EXPECT_EQ (xml->getChildElement (61), prefs) << "UIPrefs comes last, after StepSequencer";
}

TEST_F (SavedState, SaveAndRestoreGiveBackParametersStepsAndTheme)
{
    setRaw (ParamIds::heat, 80.0f);
    setRaw (ParamIds::mode, 5.0f);
    for (int i = 0; i < 16; ++i)
    {
        processor->setStepValue (0, i, (float) i / 16.0f - 0.5f);
        processor->setStepValue (1, i, 0.3f - (float) i / 20.0f);
    }
    currentPalette.store (&darkPalette);

    juce::MemoryBlock block;
    processor->getStateInformation (block);

    // A new processor, so the restored values cannot come from leftover state; the palette is
    // reset to light for the same reason.
    processor = std::make_unique<ZantoriaAudioProcessor>();
    currentPalette.store (&lightPalette);
    int notices = 0;
    processor->onStateRestored = [&notices] { ++notices; };
    processor->setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (notices, 1);
    EXPECT_FLOAT_EQ (raw (ParamIds::heat), 80.0f);
    EXPECT_FLOAT_EQ (raw (ParamIds::mode), 5.0f);
    for (int i = 0; i < 16; ++i)
    {
        // Exact equality: saving and restoring must not lose any bits of a step.
        EXPECT_EQ (processor->getStepValue (0, i), (float) i / 16.0f - 0.5f);
        EXPECT_EQ (processor->getStepValue (1, i), 0.3f - (float) i / 20.0f);
    }
    EXPECT_EQ (currentPalette.load(), &darkPalette);
}

TEST_F (SavedState, MissingStepPropertyRestoresAsZero)
{
    for (int i = 0; i < 16; ++i)
        processor->setStepValue (1, i, 0.5f);
    auto xml = savedXml();
    xml->getChildByName ("StepSequencer")->removeAttribute ("m1s7");
    // Changed after saving, so only a restore that sets the missing step to zero passes; step 6
    // shows the other steps are still read.
    processor->setStepValue (1, 7, 0.9f);

    EXPECT_EQ (restore (*xml), 1);
    EXPECT_EQ (processor->getStepValue (1, 7), 0.0f);
    EXPECT_EQ (processor->getStepValue (1, 6), 0.5f);
}

TEST_F (SavedState, ThemeOneIsDarkAnythingElseLight)
{
    struct Case { const char* theme; const ThemePalette* expected; };
    const Case cases[] = { { "1", &darkPalette }, { "2", &lightPalette }, { "0", &lightPalette }, { "x", &lightPalette } };
    for (const auto& c : cases)
    {
        // Starts from the opposite palette, so each case has to set the palette, not just leave it
        // as it was.
        currentPalette.store (c.expected == &darkPalette ? &lightPalette : &darkPalette);
        auto xml = savedXml();
        xml->getChildByName ("UIPrefs")->setAttribute ("theme", c.theme);
        restore (*xml);
        EXPECT_EQ (currentPalette.load(), c.expected) << "theme " << c.theme;
    }
}

TEST_F (SavedState, OldWarmthIdIsReadAsHeatOnce)
{
    auto xml = savedXml();
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == "heat")
            child->setAttribute ("id", "warmth");
    auto* first = xml->getChildByAttribute ("id", "warmth");
    ASSERT_NE (first, nullptr);
    // Only the first warmth entry is read, with 80; the second, with 120, is appended after
    // StepSequencer and UIPrefs and must be ignored.
    first->setAttribute ("value", 80.0);
    auto* second = xml->createNewChildElement ("PARAM");
    second->setAttribute ("id", "warmth");
    second->setAttribute ("value", 120.0);

    restore (*xml);
    EXPECT_FLOAT_EQ (raw (ParamIds::heat), 80.0f);

    const auto saved = savedXml();
    EXPECT_EQ (saved->getChildByAttribute ("id", "warmth"), nullptr) << "the second old child names no parameter";
}

TEST_F (SavedState, RootOfAnyNameIsApplied)
{
    auto xml = savedXml();
    xml->setTagName ("SomethingElse");
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == "heat")
            child->setAttribute ("value", 33.0);
    EXPECT_EQ (restore (*xml), 1);
    EXPECT_FLOAT_EQ (raw (ParamIds::heat), 33.0f);
}

TEST_F (SavedState, UnreadableBlocksChangeNothing)
{
    setRaw (ParamIds::heat, 40.0f);
    processor->setStepValue (0, 0, 0.25f);
    int notices = 0;
    processor->onStateRestored = [&notices] { ++notices; };

    const char wrongMagic[] = "ABCDxxxxyyyyzzzz";
    // Three blocks: a wrong header, an empty pointer and a block three bytes long. None may fire
    // the callback or change heat or the step.
    processor->setStateInformation (wrongMagic, (int) sizeof (wrongMagic));
    processor->setStateInformation (nullptr, 0);
    processor->setStateInformation (wrongMagic, 3);

    EXPECT_EQ (notices, 0);
    EXPECT_FLOAT_EQ (raw (ParamIds::heat), 40.0f);
    EXPECT_EQ (processor->getStepValue (0, 0), 0.25f);
}

TEST_F (SavedState, CraftedBlocksAreAppliedOrRefusedAndTheNextSaveIsClean)
{
    processor->prepareToPlay (kSampleRate, kBlockSize);
    const auto parameterOrder = craftedstates::savedParameterOrder (*savedXml());

    for (const auto& c : craftedstates::cases())
    {
        SCOPED_TRACE (c.name);
        // Each case starts from the same baseline, so a refused block can be compared with
        // baselineObserved.
        ASSERT_EQ (restoreBlock (craftedstates::baseline()), 1);

        EXPECT_EQ (restoreBlock (c.block), c.applied ? 1 : 0);
        for (auto* parameter : processor->getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << parameter->getName (100);

        const auto saved = savedXml();
        ASSERT_NE (saved, nullptr);
        craftedstates::expectCleanSave (*saved, parameterOrder);
        // A refused block must leave exactly what the baseline set.
        craftedstates::expectObserved (craftedstates::observe (*saved), c.applied ? c.expected : craftedstates::baselineObserved);

        expectFiniteOutputInEveryMode();
    }
}

TEST_F (SavedState, LatencyOfARestoredModeIsKnownBeforeAnyBlock)
{
    ASSERT_EQ (processor->getLatencySamples(), 0);
    ASSERT_EQ (restoreBlock (craftedstates::wrap (craftedstates::document (craftedstates::validContent))), 1);
    // Known straight after setStateInformation, with prepareToPlay and processBlock never called.
    EXPECT_EQ (processor->getLatencySamples(), craftedstates::validLatencySamples);

    // A refused block (nested too deeply) leaves it; the baseline's mode, the classic vocoder, has none.
    EXPECT_EQ (restoreBlock (craftedstates::wrap (craftedstates::document (
                   "<PARAM id=\"mode\" value=\"0\"/><a><b><c><d></d></c></b></a>"))), 0);
    EXPECT_EQ (processor->getLatencySamples(), craftedstates::validLatencySamples);
    restoreBlock (craftedstates::baseline());
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST_F (SavedState, RestoresFromTheMessageThreadWhileBlocksRunKeepTheOutputFinite)
{
    processor->prepareToPlay (kSampleRate, kBlockSize);
    const auto cases = craftedstates::cases();
    const auto parameterOrder = craftedstates::savedParameterOrder (*savedXml());

    {
        BlockRunner audioThread (*processor);
        for (int round = 0; round < 3; ++round)
            for (const auto& c : cases)
            {
                processor->setStateInformation (c.block.getData(), (int) c.block.getSize());
                // Two complete blocks run with each restored state before the next restore.
                audioThread.waitForBlocks (2);
            }

        EXPECT_TRUE (audioThread.outputFinite.load());
    }

    const auto saved = savedXml();
    ASSERT_NE (saved, nullptr);
    craftedstates::expectCleanSave (*saved, parameterOrder);
}

// A restore tells the host of its mode's latency while the audio thread may be telling it of
// the mode a block read: the two take turns (ThreadSanitizer sees it while automation changes
// the latency on every block), and two blocks after a restore the host knows its latency.
TEST_F (SavedState, LatencyFollowsRestoresWhileBlocksRun)
{
    processor->prepareToPlay (kSampleRate, kBlockSize);
    const auto spectral = craftedstates::wrap (craftedstates::document (craftedstates::validContent));
    const auto classic = craftedstates::baseline();

    BlockRunner audioThread (*processor);
    // Automation here only makes the audio thread change the latency every block while restores
    // change it too; no latency is checked in this loop.
    audioThread.automateMode = true;
    for (int round = 0; round < 200; ++round)
    {
        const auto& block = round % 2 == 0 ? spectral : classic;
        processor->setStateInformation (block.getData(), (int) block.getSize());
        audioThread.waitForBlocks (1);
    }

    audioThread.automateMode = false;
    // One full block with automation off, so the last automated mode change is over before latency
    // is checked.
    audioThread.waitForBlocks (1);
    for (int round = 0; round < 200; ++round)
    {
        const bool toSpectral = round % 2 == 0;
        const auto& block = toSpectral ? spectral : classic;
        processor->setStateInformation (block.getData(), (int) block.getSize());
        // Two full blocks after the restore; by then the reported latency must match the restored
        // mode's: validLatencySamples for the spectral state, 0 for the classic one.
        audioThread.waitForBlocks (2);
        ASSERT_EQ (processor->getLatencySamples(), toSpectral ? craftedstates::validLatencySamples : 0) << "round " << round;
    }
}

// The editor clears the restore callback in its destructor while the host may be restoring
// on another thread: clearing must wait for a call in progress, or the call would run into a
// destroyed editor.
TEST (StateRestoredCallback, AnAssignmentWaitsForTheCallItReplaces)
{
    StateRestoredCallback callback;
    std::atomic<bool> entered { false };
    std::atomic<bool> finished { false };
    callback = [&]
    {
        entered.store (true);
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        finished.store (true);
    };

    std::thread restorer ([&] { callback(); });
    // Clearing must happen while the callback is still sleeping inside its call.
    while (! entered.load())
        std::this_thread::yield();

    callback = nullptr;
    // finished is true only if the assignment above blocked until the 50 ms call returned.
    EXPECT_TRUE (finished.load());
    EXPECT_FALSE ((bool) callback);
    restorer.join();

    callback(); // empty: calls nothing
}

TEST (StateRestoredCallback, ACallSurvivesItsOwnReplacement)
{
    StateRestoredCallback callback;
    // Held by a shared_ptr captured by value, so the count outlives the lambda that the call
    // clears.
    auto counted = std::make_shared<int> (0);
    callback = [&callback, counted]
    {
        callback = nullptr; // destroys the installed function while it runs
        ++*counted;
    };
    callback();
    callback();
    // The first call runs and clears the callback; the second finds it empty.
    EXPECT_EQ (*counted, 1);
}
