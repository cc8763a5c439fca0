/*
 * Gives the tests reference access to private members of BlendComponent and ZantoriaPluginEditor
 * through a TestAccess struct nested in each; as nested classes they may read their enclosing
 * type's private members. Each struct holds only a reference to the object it opens, so it is made
 * by aggregate initialisation, as EditorRig::access() does, and must not outlive that object.
 * Dials are found by parameter ID in the panel's dialRows table, whose rows point at the panel's
 * slider and label members. The editor's access reaches the panel's through panel().
 */
#pragma once

// The tests' way to the named members of the editor and its panel, which they then drive
// with real mouse events as a user would.

#include "editor/BlendComponent.h"
#include "editor/ZantoriaPluginEditor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

struct BlendComponent::TestAccess
{
    // The panel every accessor reads; the struct owns nothing, so it stays valid only while this
    // panel lives.
    BlendComponent& panel;

    // findRow gives the table row, whose dial member is a pointer to a Slider member of
    // BlendComponent; .* applies it to this panel, so each ID maps to this panel's own slider.
    juce::Slider& dial (const char* parameterId) const { return panel.*findRow (parameterId).dial; }
    // The same lookup, through the row's label pointer-to-member.
    juce::Label& dialLabel (const char* parameterId) const { return panel.*findRow (parameterId).label; }

    // Parameter IDs of the BLEND dials, in table order.
    static juce::StringArray blendDialIds()
    {
        juce::StringArray ids;
        for (const auto& row : dialRows)
            if (row.section == DialSection::blend)
                ids.add (row.parameterId);
        return ids;
    }

    // Every parameter ID in dialRows, any section, in table order; static like blendDialIds
    // because both read only the shared table, not a panel.
    static juce::StringArray allDialIds()
    {
        juce::StringArray ids;
        for (const auto& row : dialRows)
            ids.add (row.parameterId);
        return ids;
    }

    juce::ComboBox& modeCombo() const { return panel.modeCombo; }
    juce::ComboBox& barsCombo() const { return panel.barsCombo; }
    juce::ComboBox& divCombo() const { return panel.divCombo; }
    juce::TextButton& previousModeButton() const { return panel.previousModeButton; }
    juce::TextButton& nextModeButton() const { return panel.nextModeButton; }
    juce::TextButton& directionButton() const { return panel.directionButton; }
    juce::TextButton& randomizeButton() const { return panel.randomizeButton; }
    juce::TextButton& randomizeAllButton() const { return panel.randomizeAllButton; }
    juce::TextButton& gearButton() const { return panel.gearButton; }
    juce::TextButton& modulatorRandomButton() const { return panel.modulatorRandomButton; }
    juce::TextButton& modulatorOnButton() const { return panel.modulatorOnButton; }
    juce::TextButton& shiftLeftButton() const { return panel.shiftLeftButton; }
    juce::TextButton& clearStepsButton() const { return panel.clearStepsButton; }
    juce::TextButton& shiftRightButton() const { return panel.shiftRightButton; }
    juce::Label& barsLabel() const { return panel.barsLabel; }
    juce::Label& divLabel() const { return panel.divLabel; }
    juce::Label& lengthLabel() const { return panel.lengthLabel; }
    juce::Label& infoLabel() const { return panel.infoLabel; }
    StepSequencerComponent& stepGrid() const { return panel.stepGrid; }
    // The panel holds the settings view by pointer and this dereferences it, so it must already be
    // made.
    SettingsViewComponent& settingsView() const { return *panel.settingsView; }
    // Index 0 is the audio 1 meter, 1 audio 2 and 2 the output; the array of pointers is built on
    // each call, and the index must be 0, 1 or 2.
    LevelMeterComponent& meter (int index) const { return *std::array { &panel.audio1Meter, &panel.audio2Meter, &panel.outputMeter }[(size_t) index]; }
    // Same order as meter().
    juce::Label& meterLabel (int index) const { return *std::array { &panel.audio1MeterLabel, &panel.audio2MeterLabel, &panel.outputMeterLabel }[(size_t) index]; }

    bool settingsShown() const { return panel.settingsShown; }
    int noticeTicks() const { return panel.noticeTicks; }
    // The panel's own juce::Timer, the one whose callback tick() runs by hand.
    bool noticeTimerRunning() const { return panel.isTimerRunning(); }
    // The text colour as the label resolves it through findColour, which is what the info line is
    // drawn in.
    juce::Colour infoColour() const { return panel.infoLabel.findColour (juce::Label::textColourId); }
    juce::String infoText() const { return panel.infoLabel.getText(); }

    // One tick of the information line's 30 Hz timer.
    void tick() const { panel.timerCallback(); }

    // The randomisers draw from this generator instead of the system's (which cannot be seeded).
    void useRandom (juce::Random& random) const { panel.seededRandom = &random; }
    bool morphDragging() const { return panel.morphDragging; }
    double lastMorphValue() const { return panel.lastMorphValue; }

    // The section rectangles exactly as the panel last stored them.
    juce::Rectangle<int> headerBounds() const { return panel.headerBounds; }
    juce::Rectangle<int> blendBounds() const { return panel.blendBounds; }
    juce::Rectangle<int> levelsBounds() const { return panel.levelsBounds; }
    juce::Rectangle<int> toneBounds() const { return panel.toneBounds; }
    juce::Rectangle<int> mixBounds() const { return panel.mixBounds; }
    juce::Rectangle<int> modulatorBounds() const { return panel.modulatorBounds; }
    juce::Rectangle<int> infoBounds() const { return panel.infoBounds; }

    // Returned by reference so a test can compare a control's getLookAndFeel() against the panel's
    // own objects.
    FlatDotLookAndFeel& flatDotLookAndFeel() const { return panel.flatDotLookAndFeel; }
    NoArrowComboLookAndFeel& noArrowComboLookAndFeel() const { return panel.noArrowComboLookAndFeel; }
    RoundedComboLookAndFeel& roundedComboLookAndFeel() const { return panel.roundedComboLookAndFeel; }
    ArrowButtonLookAndFeel& arrowButtonLookAndFeel() const { return panel.arrowButtonLookAndFeel; }
    GearButtonLookAndFeel& gearButtonLookAndFeel() const { return panel.gearButtonLookAndFeel; }

    // The first step of the panel's destructor, run on a living panel.
    void releaseLookAndFeels() const { panel.releaseLookAndFeels(); }

private:
    // Matches by string content with strcmp, so any equal C string finds the row. With no match it
    // records a non-fatal gtest failure and returns the first row, so the caller still gets a
    // valid reference and the test goes on, marked failed.
    static const DialRow& findRow (const char* parameterId)
    {
        for (const auto& row : dialRows)
            if (std::strcmp (row.parameterId, parameterId) == 0)
                return row;
        ADD_FAILURE() << "no dial for " << parameterId;
        return dialRows.front();
    }
};

struct ZantoriaPluginEditor::TestAccess
{
    // Owns nothing: valid only while this editor lives.
    ZantoriaPluginEditor& editor;

    BlendComponent& blendPanel() const { return editor.blendPanel; }
    // Wraps the editor's blend panel in its own TestAccess, returned by value, so a test reaches
    // panel members from the editor in one call.
    BlendComponent::TestAccess panel() const { return { editor.blendPanel }; }
    AudioTabComponent& audioTab1() const { return editor.audioTab1; }
    AudioTabComponent& audioTab2() const { return editor.audioTab2; }
    IPhoneBlendPrototype& phonePreview() const { return editor.phonePreview; }
    juce::TabbedComponent& tabs() const { return editor.tabs; }
    juce::TextButton& playButton() const { return editor.playButton; }
    juce::ToggleButton& loopToggle() const { return editor.loopToggle; }
    juce::Label& trackNameLabel() const { return editor.trackNameLabel; }
    PluginLookAndFeel& lookAndFeel() const { return editor.pluginLookAndFeel; }
    bool previewPhoneLayout() const { return editor.previewPhoneLayout; }

    // One tick of the editor's 30 Hz polling timer.
    void tick() const { editor.timerCallback(); }
    // The period of the editor's polling timer in milliseconds, which JUCE reports as zero while
    // the timer is stopped.
    int timerInterval() const { return editor.getTimerInterval(); }
    int noSignalTicks() const { return editor.noSignalTicks; }
};
