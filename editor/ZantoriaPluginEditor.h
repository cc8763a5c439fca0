#pragma once

#include "editor/BlendComponent.h"
#include "editor/panels/AudioTabComponent.h"
#include "editor/panels/IPhoneBlendPrototype.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class ZantoriaAudioProcessor;

// The plug-in's window. It picks one of three layouts when it is built (the phone preview,
// the plug-in layout or the standalone layout) and scales the chosen layout uniformly to
// whatever size the window has.
class ZantoriaPluginEditor : public juce::AudioProcessorEditor,
                             private juce::Timer,
                             private juce::AsyncUpdater
{
public:
    explicit ZantoriaPluginEditor (ZantoriaAudioProcessor& processorToEdit);
    ~ZantoriaPluginEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Copies the palette in force into the editor's look-and-feel and re-themes the panel.
    void applyTheme();
    // Switches to the other palette, for every editor in the process, and applies it here.
    void toggleTheme();

    // Fonts and colours of every child that has no look-and-feel of its own.
    struct PluginLookAndFeel : public juce::LookAndFeel_V4
    {
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
        juce::Font getPopupMenuFont() override;
        juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::Font getLabelFont (juce::Label&) override;
        juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
    };

    // Defined by the tests only: reaches the named members below (tests/editor/EditorTestAccess.h).
    struct TestAccess;

private:
    enum class Layout { phonePreview, plugin, standalone };

    Layout activeLayout() const;
    juce::Rectangle<int> designBounds() const;

    // Polls the processor 30 times a second: meters, the no-signal warning, then the host's
    // sidechain, track name and sequencer, or the standalone file player.
    void timerCallback() override;
    void followHost();
    void followFilePlayer();

    // The processor may report a restored state on the host's state thread: the work that
    // touches components is handed to the message thread.
    void stateRestored();
    void handleAsyncUpdate() override;
    void handleStateRestored();

    void wireAudioTab (AudioTabComponent& tab, int playModeForTab, bool feedsFileBuffer1);

    //==============================================================================
    ZantoriaAudioProcessor& processorRef;
    PluginLookAndFeel pluginLookAndFeel;

    AudioTabComponent audioTab1;
    AudioTabComponent audioTab2;
    BlendComponent blendPanel;
    IPhoneBlendPrototype phonePreview;
    bool previewPhoneLayout = false;

    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    juce::TextButton playButton { "Play" };
    juce::ToggleButton loopToggle { "Loop" };
    juce::Label trackNameLabel;

    juce::String lastTrackName;
    bool lastSidechainConnected = true;
    int noSignalTicks = 0;
    bool noSignalWarning = false;
    juce::String lastWarningText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZantoriaPluginEditor)
};
