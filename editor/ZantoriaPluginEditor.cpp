#include "editor/ZantoriaPluginEditor.h"

#include "editor/DefaultSamples.h"
#include "editor/ThemePalette.h"
#include "processor/ParameterIds.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <cmath>

namespace
{
constexpr int designWidth = 720;
constexpr int pluginHeight = 572;
constexpr int standaloneHeight = 638;
constexpr int phoneWidth = 800;
constexpr int phoneHeight = 360;
constexpr int maximumWidth = 1800;

constexpr int timerHz = 30;
constexpr int noticeTicks = 60;
// A peak above this is signal; exactly this much counts as silence.
constexpr float signalThreshold = 0.0001f;
constexpr int noSignalWarningTicks = 300;
const juce::String noSignalWarningText ("Warning! No input signal detected on Audio 2.");
const juce::String connectSidechainText ("Connect sidechain input for Audio 2");

// "too large for the player at the device's rate of 44.1 kHz" (or "of 96 kHz").
juce::String tooLargeForPlayerText (double deviceRate)
{
    return "too large for the player at the device's rate of "
           + juce::String (deviceRate / 1000.0, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " kHz";
}

// Limits of a normal layout: the minimum a fraction of the design size, the maximum 1800
// wide; products in single precision, truncated (so 457, not 458).
void setNormalLimits (juce::AudioProcessorEditor& editor, int height, float minimumFraction)
{
    editor.setResizeLimits ((int) ((float) designWidth * minimumFraction), (int) ((float) height * minimumFraction),
                            maximumWidth, (int) ((float) height * 2.5f));
}
} // namespace

ZantoriaPluginEditor::ZantoriaPluginEditor (ZantoriaAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processorRef (processorToEdit),
      audioTab1 (processorToEdit.formatManager),
      audioTab2 (processorToEdit.formatManager),
      blendPanel (&processorToEdit)
{
    setLookAndFeel (&pluginLookAndFeel);
    applyTheme();

    previewPhoneLayout = juce::SystemStats::getEnvironmentVariable ("QX_PREVIEW_IPHONE", {}).isNotEmpty();

    if (previewPhoneLayout)
    {
        setResizable (true, true);
        setResizeLimits (phoneWidth, phoneHeight, 3 * phoneWidth, 3 * phoneHeight);
        getConstrainer()->setFixedAspectRatio ((double) phoneWidth / (double) phoneHeight);
        setSize (phoneWidth, phoneHeight);

        phonePreview.onToggleTheme = [this]
        {
            toggleTheme();
            phonePreview.updateThemeButtonText();
        };
        addAndMakeVisible (phonePreview);
        startTimerHz (timerHz);
        return;
    }

    const bool isStandalone = activeLayout() == Layout::standalone;
    const int height = isStandalone ? standaloneHeight : pluginHeight;
    setResizable (true, isStandalone);
    setNormalLimits (*this, height, isStandalone ? 0.75f : 0.8f);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) height);
    setSize (designWidth, height);

    playButton.onClick = [this]
    {
        if (processorRef.playMode.load() != 1)
        {
            processorRef.setPlayMode (1);
            playButton.setButtonText ("Stop");
        }
        else
        {
            processorRef.setPlayMode (0);
            playButton.setButtonText ("Play");
        }
    };
    loopToggle.setToggleState (processorRef.loopPlayback.load(), juce::dontSendNotification);
    loopToggle.onClick = [this] { processorRef.loopPlayback.store (loopToggle.getToggleState()); };

    trackNameLabel.setJustificationType (juce::Justification::centredRight);
    // Its own colour, so a theme change never touches it.
    trackNameLabel.setColour (juce::Label::textColourId, juce::Colours::grey);

    audioTab1.setFileControlsVisible (isStandalone);
    audioTab2.setFileControlsVisible (isStandalone);

    // Wired before the default samples load, so that they reach the file player.
    wireAudioTab (audioTab1, 2, true);
    wireAudioTab (audioTab2, 3, false);

    if (isStandalone)
    {
        addAndMakeVisible (playButton);
        addAndMakeVisible (loopToggle);

        // JUCE's default outline would take a pixel off the panel's design size.
        tabs.setOutline (0);
        const auto tabColour = pluginLookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
        tabs.addTab ("Blend", tabColour, &blendPanel, false);
        tabs.addTab ("Audio 1", tabColour, &audioTab1, false);
        tabs.addTab ("Audio 2", tabColour, &audioTab2, false);
        addAndMakeVisible (tabs);
    }
    else
    {
        addAndMakeVisible (blendPanel);
        addAndMakeVisible (trackNameLabel);
    }

    processorRef.onStateRestored = [this] { stateRestored(); };

    if (isStandalone)
    {
        // Written on first start (and again if the user deleted them); files already there stay.
        ensureDefaultSamples (audioTab1.getSampleFolder());
        audioTab1.selectSampleByName (DefaultSamples::drumLoopName);
        audioTab2.selectSampleByName (DefaultSamples::chordSequenceName);
    }
    else
    {
        // Shown at every opening, whatever the sidechain's state.
        blendPanel.showNotice (connectSidechainText, noticeTicks);
    }

    blendPanel.onToggleTheme = [this] { toggleTheme(); };

    resized();
    startTimerHz (timerHz);
}

ZantoriaPluginEditor::~ZantoriaPluginEditor()
{
    // Waits for a restore that is calling it right now on another thread; after this no
    // call can reach the editor, and a hand-over already posted is cancelled.
    processorRef.onStateRestored = nullptr;
    cancelPendingUpdate();
    stopTimer();
    setLookAndFeel (nullptr);
}

ZantoriaPluginEditor::Layout ZantoriaPluginEditor::activeLayout() const
{
    if (previewPhoneLayout)
        return Layout::phonePreview;
    return processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone ? Layout::standalone : Layout::plugin;
}

juce::Rectangle<int> ZantoriaPluginEditor::designBounds() const
{
    switch (activeLayout())
    {
        case Layout::phonePreview: return { phoneWidth, phoneHeight };
        case Layout::standalone:   return { designWidth, standaloneHeight };
        case Layout::plugin:       break;
    }
    return { designWidth, pluginHeight };
}

//==============================================================================
void ZantoriaPluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (pluginLookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
}

void ZantoriaPluginEditor::resized()
{
    // A window without area would give a scale of 0, which has no inverse: the last layout
    // stands until the window has a size again.
    if (getLocalBounds().isEmpty())
        return;

    // One uniform scale about the top-left corner; a strip left over when the window's ratio
    // differs shows the editor's own background.
    const auto design = designBounds();
    const float scale = juce::jmin ((float) getHeight() / (float) design.getHeight(),
                                    (float) getWidth() / (float) design.getWidth());
    const auto transform = juce::AffineTransform::scale (scale);

    const auto place = [&transform] (juce::Component& child, juce::Rectangle<int> bounds)
    {
        child.setBounds (bounds);
        child.setTransform (transform);
    };

    switch (activeLayout())
    {
        case Layout::phonePreview:
            place (phonePreview, { 0, 0, phoneWidth, phoneHeight });
            break;
        case Layout::plugin:
            place (blendPanel, { 0, 0, designWidth, pluginHeight });
            place (trackNameLabel, { 492, 0, 220, 14 });
            break;
        case Layout::standalone:
            place (playButton, { 8, 4, 70, 28 });
            place (loopToggle, { 86, 4, 60, 28 });
            place (tabs, { 0, 36, designWidth, 602 });
            break;
    }
}

//==============================================================================
void ZantoriaPluginEditor::applyTheme()
{
    const auto& p = *currentPalette.load();

    pluginLookAndFeel.setColourScheme (p.isDark ? juce::LookAndFeel_V4::getDarkColourScheme()
                                                : juce::LookAndFeel_V4::getLightColourScheme());

    const std::pair<int, juce::Colour> colours[] = {
        { juce::ResizableWindow::backgroundColourId, p.windowBackground },
        { juce::Label::textColourId, p.mainText },
        { juce::TextButton::textColourOnId, p.mainText },
        { juce::TextButton::textColourOffId, p.mainText },
        { juce::ComboBox::textColourId, p.mainText },
        { juce::ToggleButton::textColourId, p.mainText },
        { juce::TextButton::buttonColourId, p.controlFill },
        { juce::TextButton::buttonOnColourId, p.controlFill },
        { juce::ComboBox::backgroundColourId, p.controlFill },
        { juce::ComboBox::outlineColourId, p.controlOutline },
        { juce::PopupMenu::backgroundColourId, p.panelFill },
        { juce::PopupMenu::textColourId, p.mainText },
        { juce::PopupMenu::headerTextColourId, p.headingText },
        { juce::PopupMenu::highlightedBackgroundColourId, p.accent },
        { juce::PopupMenu::highlightedTextColourId, p.accent.contrasting (0.8f) },
    };
    for (const auto& [colourId, colour] : colours)
        pluginLookAndFeel.setColour (colourId, colour);

    blendPanel.applyTheme();
    // The preview's widgets read these colours when they paint, but its combo boxes copy
    // their text colour into their labels only when told of a change.
    if (previewPhoneLayout)
        phonePreview.sendLookAndFeelChange();
    repaint();
}

void ZantoriaPluginEditor::toggleTheme()
{
    currentPalette.store (currentPalette.load() == &darkPalette ? &lightPalette : &darkPalette);
    applyTheme();
}

//==============================================================================
void ZantoriaPluginEditor::stateRestored()
{
    // A host restoring on the message thread sees the editor follow at once.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        cancelPendingUpdate();
        handleStateRestored();
    }
    else
    {
        triggerAsyncUpdate();
    }
}

void ZantoriaPluginEditor::handleAsyncUpdate()
{
    handleStateRestored();
}

void ZantoriaPluginEditor::handleStateRestored()
{
    blendPanel.reloadStepValues();
    applyTheme();
}

//==============================================================================
void ZantoriaPluginEditor::wireAudioTab (AudioTabComponent& tab, int playModeForTab, bool feedsFileBuffer1)
{
    tab.onPlay = [this, playModeForTab]
    {
        processorRef.setPlayMode (playModeForTab);
        playButton.setButtonText ("Play");
    };
    tab.onStop = [this] { processorRef.setPlayMode (0); };
    tab.onFileLoaded = [this, feedsFileBuffer1] (const juce::AudioBuffer<float>& buffer, double fileSampleRate)
    {
        if (feedsFileBuffer1)
            processorRef.setFileBuffer1 (buffer, fileSampleRate);
        else
            processorRef.setFileBuffer2 (buffer, fileSampleRate);
    };
    tab.whyUnplayable = [this] (int numChannels, juce::int64 numFrames, double fileSampleRate)
    {
        if (processorRef.canPlayFile (numChannels, numFrames, fileSampleRate))
            return juce::String();
        return "is " + tooLargeForPlayerText (processorRef.getFilePlayerRate());
    };
}

//==============================================================================
void ZantoriaPluginEditor::timerCallback()
{
    const float audio1 = processorRef.audio1Level.load();
    const float audio2 = processorRef.audio2Level.load();
    blendPanel.setMeterLevels (audio1, audio2, processorRef.outputLevel.load());

    const bool isStandalone = processorRef.wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    // The app plays its own files, so a silent Audio 2 is no wiring fault there. Any notice
    // (a dial's text, say) holds the count at 0.
    if (! isStandalone)
    {
        const bool noSignalOnAudio2 = blendPanel.getNoticeTicks() <= 0 && audio1 > signalThreshold
                                      && ! (audio2 > signalThreshold);
        noSignalTicks = noSignalOnAudio2 ? noSignalTicks + 1 : 0;
        noSignalWarning = noSignalTicks >= noSignalWarningTicks;
    }

    const auto warning = noSignalWarning ? noSignalWarningText : juce::String();
    if (warning != lastWarningText)
    {
        lastWarningText = warning;
        blendPanel.setWarningText (warning);
    }

    if (isStandalone)
        followFilePlayer();
    else
        followHost();
}

void ZantoriaPluginEditor::followHost()
{
    const bool connected = processorRef.sidechainConnected.load();
    if (connected != lastSidechainConnected)
    {
        lastSidechainConnected = connected;
        blendPanel.showNotice (connected ? juce::String ("Sidechain connected") : connectSidechainText, noticeTicks);
    }

    const auto name = processorRef.getTrackName();
    if (name != lastTrackName)
    {
        lastTrackName = name;
        trackNameLabel.setText (name.isNotEmpty() ? "on: " + name : juce::String(), juce::dontSendNotification);
    }

    audioTab1.setPlayheadPosition (0.0);
    audioTab2.setPlayheadPosition (0.0);

    const bool sequencerOn = processorRef.apvts.getRawParameterValue (ParamIds::seqEnabled)->load() > 0.5f;
    blendPanel.setSequencerPosition (sequencerOn ? processorRef.seq1Phase.load() : -1.0);
}

void ZantoriaPluginEditor::followFilePlayer()
{
    // Whoever started or stopped playback (a button, the other tab, the end of a file), the
    // buttons show what the player does now.
    const int mode = processorRef.playMode.load();
    audioTab1.setPlayingState (mode == 2);
    audioTab2.setPlayingState (mode == 3);

    // A change of device rate can leave a loaded file too large for the player: say so.
    int file = 0;
    for (auto* tab : { &audioTab1, &audioTab2 })
        tab->setPlayerNote (processorRef.isFileTooLargeAtDeviceRate (file++)
                                ? "not played: " + tooLargeForPlayerText (processorRef.getFilePlayerRate())
                                : juce::String());
    const juce::String playText (mode == 1 ? "Stop" : "Play");
    if (playButton.getButtonText() != playText)
        playButton.setButtonText (playText);

    if (mode == 0)
    {
        audioTab1.setPlayheadPosition (0.0);
        audioTab2.setPlayheadPosition (0.0);
        blendPanel.setSequencerPosition (-1.0);
        return;
    }

    // The lengths the player holds; the buffers themselves may be swapped meanwhile.
    int length = 0;
    switch (mode)
    {
        case 1: length = processorRef.getLongestFileLength(); break;
        case 2: length = processorRef.getFile1Length(); break;
        case 3: length = processorRef.getFile2Length(); break;
        default: return;
    }
    if (length <= 0)
        return;

    const auto position = (double) processorRef.playPosition.load();
    const double ratio = position / (double) length;

    const int cycle = processorRef.getSequenceLengthSamples (0);
    blendPanel.setSequencerPosition (cycle > 0 ? std::fmod (position / (double) cycle, 1.0) : -1.0);

    audioTab1.setPlayheadPosition (mode == 3 ? 0.0 : ratio);
    audioTab2.setPlayheadPosition (mode == 2 ? 0.0 : ratio);
}
