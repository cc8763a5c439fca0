#include "editor/ZantoriaPluginEditor.h"

#include "editor/ThemePalette.h"
#include "processor/ZantoriaAudioProcessor.h"

namespace
{
constexpr int designWidth = 720;
constexpr int pluginHeight = 572;
constexpr int standaloneHeight = 638;
constexpr int phoneWidth = 800;
constexpr int phoneHeight = 360;
constexpr int maximumWidth = 1800;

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
        startTimerHz (30);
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
        audioTab1.selectSampleByName ("Full_Drums_120");
        audioTab2.selectSampleByName ("Chord Sequence C Minor_120");
    }
    else
    {
        // Shown at every opening, whatever the sidechain's state.
        blendPanel.showNotice ("Connect sidechain input for Audio 2", 60);
    }

    blendPanel.onToggleTheme = [this] { toggleTheme(); };

    resized();
    startTimerHz (30);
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
}

//==============================================================================
void ZantoriaPluginEditor::timerCallback()
{
    // Polling the processor (meters, sidechain notices, the no-signal warning, the track
    // name, the sequencer position) is still to come.
}
