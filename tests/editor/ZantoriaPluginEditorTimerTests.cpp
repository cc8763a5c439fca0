// The editor's 30 Hz polling: meters, the no-signal warning, the sidechain notices, the track
// name and the sequencer's playhead, tick by tick; then the editor on a processor that runs
// on its own thread as a host runs it, and the standalone app playing its default samples
// and telling which files its player cannot hold.

#include "AudioFileFixtures.h"
#include "EditorFixtures.h"
#include "TestSignals.h"
#include "panels/AudioTabTestAccess.h"
#include "realtime/RealtimeRig.h"

#include "editor/DefaultSamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <thread>

namespace
{
using editortest::EditorRig;
using editortest::Wrapper;
using TabAccess = AudioTabComponentTestAccess;

const juce::String noSignalWarning ("Warning! No input signal detected on Audio 2.");
const juce::Colour warningRed (0xffff4040);

// Levels of one block as the audio thread publishes them.
void publishLevels (ZantoriaAudioProcessor& processor, float audio1, float audio2, float output = 0.0f)
{
    processor.audio1Level.store (audio1);
    processor.audio2Level.store (audio2);
    processor.outputLevel.store (output);
}

void tick (const ZantoriaPluginEditor::TestAccess& access, int times = 1)
{
    for (int i = 0; i < times; ++i)
        access.tick();
}

// The plug-in layout, ticked by hand.
class EditorTimer : public PluginEditor
{
protected:
    EditorRig rig;
    ZantoriaPluginEditor::TestAccess access = rig.access();
    BlendComponent::TestAccess panel = access.panel();
    ZantoriaAudioProcessor& processor = *rig.processor;
};
} // namespace

TEST_F (PluginEditor, PollsAt30HzInEveryLayout)
{
    for (const auto wrapper : { Wrapper::plugin, Wrapper::standalone })
    {
        EditorRig rig (wrapper);
        EXPECT_EQ (rig.access().timerInterval(), 1000 / 30);
    }
    editortest::ScopedEnvironment preview ("QX_PREVIEW_IPHONE", "1");
    EditorRig phone;
    EXPECT_EQ (phone.access().timerInterval(), 1000 / 30);
}

TEST_F (EditorTimer, WarnsAfterThreeHundredTicksOfSignalOnAudio1AndNoneOnAudio2)
{
    processor.sidechainConnected.store (true);
    // The opening notice would hold the count at 0 for its two seconds.
    panel.panel.showNotice ({}, 0);

    // Exactly the threshold on Audio 2 counts as silence.
    publishLevels (processor, 0.5f, 0.0001f);
    tick (access, 299);
    EXPECT_EQ (access.noSignalTicks(), 299);
    EXPECT_EQ (panel.infoText(), "");

    tick (access);
    EXPECT_EQ (panel.infoText(), noSignalWarning);
    EXPECT_EQ (panel.infoColour(), warningRed);

    // Audio 2 speaks: the warning goes on the next tick.
    publishLevels (processor, 0.5f, 0.01f);
    tick (access);
    EXPECT_EQ (access.noSignalTicks(), 0);
    EXPECT_EQ (panel.infoText(), "");

    // Any notice holds the count at 0, and the warning waits another 300 ticks after it.
    publishLevels (processor, 0.5f, 0.0f);
    tick (access, 299);
    panel.panel.showNotice ("a dial's text", 60);
    tick (access);
    EXPECT_EQ (access.noSignalTicks(), 0);
    panel.panel.showNotice ({}, 0);
    tick (access, 299);
    EXPECT_EQ (panel.infoText(), "");
    tick (access);
    EXPECT_EQ (panel.infoText(), noSignalWarning);

    // Audio 1 at the threshold is no signal either.
    publishLevels (processor, 0.0001f, 0.0f);
    tick (access);
    EXPECT_EQ (panel.infoText(), "");
}

TEST_F (PluginEditor, TheStandaloneAppNeverWarnsOfASilentAudio2)
{
    EditorRig rig (Wrapper::standalone);
    const auto access = rig.access();
    access.panel().panel.showNotice ({}, 0);
    publishLevels (*rig.processor, 0.5f, 0.0f);

    tick (access, 400);
    EXPECT_EQ (access.noSignalTicks(), 0);
    EXPECT_EQ (access.panel().infoText(), "");
}

TEST_F (EditorTimer, SaysWhenTheSidechainComesAndGoesAndShowsTheTrackName)
{

    // The first tick compares with "connected".
    processor.sidechainConnected.store (false);
    panel.panel.showNotice ({}, 0);
    tick (access);
    EXPECT_EQ (panel.infoText(), "Connect sidechain input for Audio 2");
    EXPECT_EQ (panel.noticeTicks(), 60);

    processor.sidechainConnected.store (true);
    tick (access);
    EXPECT_EQ (panel.infoText(), "Sidechain connected");
    panel.panel.showNotice ({}, 0);
    tick (access);
    EXPECT_EQ (panel.infoText(), "");

    juce::AudioProcessor::TrackProperties track;
    track.name = "Bass";
    processor.updateTrackProperties (track);
    tick (access);
    EXPECT_EQ (access.trackNameLabel().getText(), "on: Bass");

    track.name = {};
    processor.updateTrackProperties (track);
    tick (access);
    EXPECT_EQ (access.trackNameLabel().getText(), "");
}

TEST_F (EditorTimer, FeedsTheMetersAndShowsTheSequencerOnlyWhileItIsOn)
{

    publishLevels (processor, 1.0f, 0.5f, 0.25f);
    tick (access);
    EXPECT_EQ (panel.meter (0).level, 1.0f);
    EXPECT_EQ (panel.meter (1).level, 0.5f);
    EXPECT_EQ (panel.meter (2).level, 0.25f);
    publishLevels (processor, 0.0f, 0.0f, 0.0f);
    tick (access, 2);
    EXPECT_FLOAT_EQ (panel.meter (0).level, 0.6724f);

    // The host plays, sequencer 1 off: no playhead and the Morph dial stays.
    rig.setRaw (ParamIds::smoothing, 0.0f);
    processor.setStepValue (0, 4, 1.0f);
    processor.seq1Phase.store (0.3);
    tick (access);
    EXPECT_EQ (panel.stepGrid().currentStep, -1);
    EXPECT_EQ (panel.dial (ParamIds::morph).getValue(), 50.0);

    // On: step 4 of 16, whose +1 the Morph dial shows as 100; "morph" itself stays.
    rig.setRaw (ParamIds::seqEnabled, 1.0f);
    access.blendPanel().reloadStepValues();
    tick (access);
    EXPECT_EQ (panel.stepGrid().currentStep, 4);
    EXPECT_EQ (panel.dial (ParamIds::morph).getValue(), 100.0);
    EXPECT_EQ (rig.raw (ParamIds::morph), 50.0f);

    rig.setRaw (ParamIds::seqEnabled, 0.0f);
    tick (access);
    EXPECT_EQ (panel.stepGrid().currentStep, -1);
}

//==============================================================================
TEST_F (PluginEditor, FollowsAProcessorRunningOnItsAudioThread)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    RealtimeRig host;
    host.prepare (sampleRate, blockSize);
    host.setRaw (ParamIds::seqEnabled, 1.0f);
    host.setRaw (ParamIds::smoothing, 0.0f);
    // One bar of 120 BPM per cycle: 16 steps in two seconds, alternating ends.
    for (int step = 0; step < 16; ++step)
        host.processor->setStepValue (0, step, step % 2 == 0 ? -1.0f : 1.0f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (host.processor->createEditor());
    ZantoriaPluginEditor::TestAccess access { dynamic_cast<ZantoriaPluginEditor&> (*editor) };
    const auto panel = access.panel();
    editortest::OnDesktop onDesktop (*editor);

    const auto main = testsignals::sine (2, 8 * blockSize, 220.0, sampleRate, 0.5f);
    const auto side = testsignals::noise (2, 8 * blockSize, 7, 0.25f);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        // Paced like a device: one block per block's worth of time.
        const auto blockTime = (double) blockSize / sampleRate;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        while (running.load())
        {
            host.processBlock (main, side, (blocks.load() % 8) * blockSize, blockSize);
            ++blocks;
            const auto due = start + 1000.0 * blockTime * blocks.load();
            while (running.load() && juce::Time::getMillisecondCounterHiRes() < due)
                juce::Thread::sleep (1);
        }
    });

    // The timer alone brings the audio thread's state to the screen.
    std::set<int> stepsSeen;
    std::set<double> morphSeen;
    const bool followed = editortest::pumpUntil ([&]
    {
        if (panel.stepGrid().currentStep >= 0)
            stepsSeen.insert (panel.stepGrid().currentStep);
        morphSeen.insert (panel.dial (ParamIds::morph).getValue());
        return stepsSeen.size() >= 5 && panel.meter (0).level > 0.1f && panel.meter (1).level > 0.05f
            && panel.meter (2).level > 0.0f;
    }, 6000);

    // A step drawn with the pointer while it plays reaches the audio thread's steps.
    editortest::Mouse mouse;
    auto& grid = panel.stepGrid();
    const auto cell = grid.getStepBounds (6);
    mouse.click (grid, { cell.getCentreX(), cell.getCentreY() });

    running.store (false);
    audio.join();

    EXPECT_TRUE (followed) << stepsSeen.size() << " steps seen after " << blocks.load() << " blocks";
    EXPECT_GE (morphSeen.size(), 2u);
    for (const double value : morphSeen)
        EXPECT_TRUE (value == 0.0 || value == 100.0 || value == 50.0) << value;
    EXPECT_EQ (host.raw (ParamIds::morph), 50.0f);
    EXPECT_FALSE (panel.infoText().startsWith ("Warning"));
    EXPECT_EQ (host.processor->getStepValue (0, 6), 0.0f);
}

//==============================================================================
TEST_F (PluginEditor, TheStandaloneAppPlaysItsDefaultSamplesBlended)
{
    constexpr double deviceRate = 48000.0;
    constexpr int blockSize = 512;

    EditorRig rig (Wrapper::standalone);
    const auto access = rig.access();
    auto& processor = *rig.processor;
    auto& tab1 = access.audioTab1();
    auto& tab2 = access.audioTab2();

    // Written into the (test's own) data folder on first start, and loaded.
    EXPECT_TRUE (tab1.getSampleFolder().getChildFile (juce::String (DefaultSamples::drumLoopName) + ".wav").existsAsFile());
    EXPECT_EQ (TabAccess::label (tab1).getText(), DefaultSamples::drumLoopName);
    EXPECT_EQ (TabAccess::label (tab2).getText(), DefaultSamples::chordSequenceName);
    EXPECT_GT (processor.getFile1Length(), 0);
    EXPECT_GT (processor.getFile2Length(), 0);

    processor.setRateAndBufferSizeDetails (deviceRate, blockSize);
    processor.prepareToPlay (deviceRate, blockSize);
    const int length = processor.getLongestFileLength();
    EXPECT_EQ (length, DefaultSamples::lengthInSamples);

    editortest::OnDesktop onDesktop (*rig.editor);
    editortest::Mouse mouse;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto playBlocks = [&] (int count)
    {
        float loudest = 0.0f;
        for (int block = 0; block < count; ++block)
        {
            buffer.clear();
            processor.processBlock (buffer, midi);
            loudest = std::max (loudest, testsignals::peak (buffer));
        }
        return loudest;
    };

    mouse.clickCentre (access.playButton());
    EXPECT_EQ (processor.playMode.load(), 1);
    EXPECT_EQ (access.playButton().getButtonText(), "Stop");

    EXPECT_GT (playBlocks (40), 0.05f);
    EXPECT_GT (processor.audio1Level.load(), 0.0f);
    EXPECT_GT (processor.audio2Level.load(), 0.0f);

    // The sequencer follows the file position: one cycle is a bar, a quarter of file 1.
    rig.setRaw (ParamIds::seqEnabled, 1.0f);
    access.tick();
    const double ratio = 40.0 * blockSize / length;
    EXPECT_DOUBLE_EQ (TabAccess::waveform (tab1).getPlayheadPosition(), ratio);
    EXPECT_DOUBLE_EQ (TabAccess::waveform (tab2).getPlayheadPosition(), ratio);
    EXPECT_EQ (access.panel().stepGrid().currentStep, (int) (std::fmod (ratio * 4.0, 1.0) * 16.0));
    EXPECT_EQ (access.playButton().getButtonText(), "Stop");

    // Tab 1's own Play: the player's mode shows on every button.
    auto& tabs = access.tabs();
    tabs.setCurrentTabIndex (1);
    editortest::pumpMessages (20);
    mouse.clickCentre (TabAccess::playButton (tab1));
    EXPECT_EQ (processor.playMode.load(), 2);
    playBlocks (4);
    access.tick();
    EXPECT_EQ (access.playButton().getButtonText(), "Play");
    EXPECT_EQ (TabAccess::playButton (tab1).getButtonText(), "Stop");
    EXPECT_EQ (TabAccess::playButton (tab2).getButtonText(), "Play");
    EXPECT_DOUBLE_EQ (TabAccess::waveform (tab1).getPlayheadPosition(), 4.0 * blockSize / length);
    EXPECT_EQ (TabAccess::waveform (tab2).getPlayheadPosition(), 0.0);

    // Tab 2's Play takes over; tab 1's button then offers Play, and a click there starts
    // tab 1 instead of stopping tab 2.
    tabs.setCurrentTabIndex (2);
    editortest::pumpMessages (20);
    mouse.clickCentre (TabAccess::playButton (tab2));
    access.tick();
    EXPECT_EQ (processor.playMode.load(), 3);
    EXPECT_EQ (TabAccess::playButton (tab1).getButtonText(), "Play");
    EXPECT_EQ (TabAccess::playButton (tab2).getButtonText(), "Stop");
    tabs.setCurrentTabIndex (1);
    editortest::pumpMessages (20);
    mouse.clickCentre (TabAccess::playButton (tab1));
    EXPECT_EQ (processor.playMode.load(), 2);

    // Blended playback without looping runs to the end and stops by itself.
    tabs.setCurrentTabIndex (0);
    editortest::pumpMessages (20);
    mouse.clickCentre (access.loopToggle());
    EXPECT_FALSE (processor.loopPlayback.load());
    mouse.clickCentre (access.playButton());
    EXPECT_EQ (processor.playMode.load(), 1);
    processor.playPosition.store (length - 2 * blockSize - 100);
    EXPECT_GT (playBlocks (3), 0.0f);
    EXPECT_EQ (processor.playMode.load(), 1);
    playBlocks (1);
    EXPECT_EQ (processor.playMode.load(), 0);

    access.tick();
    EXPECT_EQ (access.playButton().getButtonText(), "Play");
    EXPECT_EQ (TabAccess::playButton (tab1).getButtonText(), "Play");
    EXPECT_EQ (TabAccess::waveform (tab1).getPlayheadPosition(), 0.0);
    EXPECT_EQ (access.panel().stepGrid().currentStep, -1);

    // And Play starts it again from the top.
    mouse.clickCentre (access.playButton());
    EXPECT_EQ (processor.playMode.load(), 1);
    EXPECT_EQ (processor.playPosition.load(), 0);
}

TEST_F (PluginEditor, TheStandaloneAppPlaysAFileOrSaysWhyNotAtEveryDeviceRate)
{
    EditorRig rig (Wrapper::standalone);
    const auto access = rig.access();
    auto& processor = *rig.processor;
    auto& tab = access.audioTab1();
    const auto label = [&tab] { return TabAccess::label (tab).getText(); };
    const auto prepare = [&processor] (double rate)
    {
        processor.setRateAndBufferSizeDetails (rate, 512);
        processor.prepareToPlay (rate, 512);
    };

    // A player that holds one second at 96 kHz; the tab's own limits allow far more.
    processor.playbackSampleLimit = 96000;
    prepare (96000.0);
    audiofiles::TemporaryFolder base;
    audiofiles::writeConstantWav (base / "one-second.wav", 8000, 8000.0);
    audiofiles::writeConstantWav (base / "three-seconds.wav", 24000, 8000.0);

    tab.loadFile (base / "one-second.wav");
    access.tick();
    EXPECT_EQ (label(), "one-second");
    EXPECT_EQ (processor.getFile1Length(), 96000);

    // The device's rate goes up: the file no longer fits, and the tab says why it is silent.
    prepare (192000.0);
    access.tick();
    EXPECT_EQ (processor.getFile1Length(), 0);
    EXPECT_EQ (label(), "one-second (not played: too large for the player at the device's rate of 192 kHz)");

    // Back down, it plays again.
    prepare (44100.0);
    access.tick();
    EXPECT_EQ (processor.getFile1Length(), 44100);
    EXPECT_EQ (label(), "one-second");

    // A file that does not fit at the rate in force is refused, and the one before plays on.
    tab.loadFile (base / "three-seconds.wav");
    access.tick();
    EXPECT_EQ (label(), "Not loaded: \"three-seconds.wav\" is too large for the player at the device's rate of 44.1 kHz");
    EXPECT_EQ (processor.getFile1Length(), 44100);
    EXPECT_EQ (TabAccess::loadedSamples (tab), 8000);
}
