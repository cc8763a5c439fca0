#pragma once

#include "editor/PanelRules.h"
#include "editor/ThemePalette.h"
#include "editor/panels/LevelMeterComponent.h"
#include "editor/panels/SettingsViewComponent.h"
#include "editor/panels/StepSequencerComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ZantoriaAudioProcessor;

// The blend panel: header row with the mode selector, the BLEND, LEVELS, TONE, MIX and
// MODULATOR sections, the information line at the bottom and the settings view. Laid out in
// absolute pixels at 720 x 572; the editor scales it as a whole.
class BlendComponent : public juce::Component,
                       private juce::Timer
{
public:
    explicit BlendComponent (ZantoriaAudioProcessor* processorToUse);
    ~BlendComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Carries the palette in force into the panel's look-and-feels and the settings view.
    void applyTheme();

    // Swaps the section controls for the settings view (true) and back.
    void setSettingsShown (bool shouldShow);
    void setSectionControlsVisible (bool shouldBeVisible);

    // Information line. A count of 0 or less leaves the text up until something replaces it.
    void showNotice (const juce::String& text, int ticks);
    // The standing warning, shown in red whenever no notice counts down; empty clears it.
    void setWarningText (const juce::String& text);
    // The help text of a parameter ID; empty for null or an ID without one.
    static juce::String findHelpText (const char* parameterId);
    // The value text, then ". " and the parameter's help text when it has one.
    static juce::String composeInfoText (const juce::String& valueText, const char* parameterId);

    // Shows the selected mode's BLEND dials, narrows Resolution for the filter-bank vocoders,
    // shows or hides the direction button and lays the panel out again.
    void updateDialVisibility();

    // The selected mode row's algorithm and operator (1 and 1 without a valid selection).
    int currentAlgorithm() const;
    int currentVariant() const;
    // The math operators other than Divide and Sign Multiply ignore the direction.
    bool modeHidesDirection() const;
    // The selected mode's name and description, left up until the next text.
    void showModeInfo();

    // Reloads the step grid from the processor's first sequencer (after a restored state).
    void reloadStepValues();

    // The editor timer's feeds: the three block peaks (Audio 1, Audio 2, output), and the
    // first sequencer's phase in [0, 1), or -1 while it is off.
    void setMeterLevels (float audio1, float audio2, float output);
    void setSequencerPosition (double phase);

    // Fired by the settings view's theme button.
    std::function<void()> onToggleTheme;

    // Ticks left for the notice in the information line; the editor's timer reads it.
    int getNoticeTicks() const noexcept { return noticeTicks; }

    static constexpr int designWidth = 720;
    static constexpr int designHeight = 572;

    //==============================================================================
    struct FlatDotLookAndFeel : public juce::LookAndFeel_V4
    {
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    };

    struct NoArrowComboLookAndFeel : public juce::LookAndFeel_V4
    {
        juce::Font getPopupMenuFont() override;
        juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    };

    struct RoundedComboLookAndFeel : public juce::LookAndFeel_V4
    {
        juce::Font getPopupMenuFont() override;
        juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
        void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
    };

    struct ArrowButtonLookAndFeel : public juce::LookAndFeel_V4
    {
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
    };

    struct GearButtonLookAndFeel : public juce::LookAndFeel_V4
    {
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                             bool shouldDrawButtonAsDown) override;
    };

    // Defined by the tests only: reaches the named members below so that tests can drive the
    // panel as a user would (tests/editor/EditorTestAccess.h).
    struct TestAccess;

private:
    enum class DialSection { blend, tone, mix, levels, modulator };
    enum class ValueFormat
    {
        integer,    // truncated toward zero
        oneDecimal, // exactly one digit after the point
        powerOfTwo  // 2 raised to the integer part
    };

    // One dial: its parameter, its widgets, its label and suffix, and how the information
    // line writes its value ("Heat: " + integer + "%").
    struct DialRow
    {
        const char* parameterId;
        juce::Slider BlendComponent::* dial;
        juce::Label BlendComponent::* label;
        const char* labelText;
        const char* suffix;
        const char* infoName;
        ValueFormat format;
        const char* infoUnit;
        DialSection section;
        int cell; // column in its section; in BLEND, see blendCellFor
    };

    static constexpr int numDials = 50;
    static const std::array<DialRow, numDials> dialRows;

    static juce::String formatDialValue (ValueFormat format, double value);
    int blendCellFor (const DialRow& row) const;

    void timerCallback() override;

    void drawSection (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, int titleOffset,
                      const ThemePalette& palette) const;

    void setupDial (juce::Slider& dial, juce::Label& label, const juce::String& labelText, double minimum,
                    double maximum, double defaultValue, double interval);
    void attachDial (juce::Slider& dial, const char* parameterId);
    void installValueNotice (juce::Slider& dial, std::function<juce::String()> valueText, const char* parameterId);
    void setUpDialFromRow (const DialRow& row);

    juce::Slider& dialFor (const char* parameterId);

    // Header: mode arrows, direction button and the two randomisers.
    void modeChanged();
    void stepMode (int delta);
    void bindDirection();
    void directionParameterChanged (float newValue);
    void cycleDirection();
    void randomiseModeAndDials (juce::Random& random);
    void randomiseDial (juce::Random& random, juce::Slider& dial);
    void randomiseAll (juce::Random& random);
    // The message thread's own generator unless a test supplied a seeded one.
    juce::Random& randomGenerator();

    // Modulator section.
    void stepValueChanged (int step, float value);
    void storeSteps (const PanelRules::StepValues& values);
    PanelRules::StepValues gridSteps() const;
    void shiftSteps (int direction);
    void clearSteps();
    void randomiseSteps (juce::Random& random);
    void randomiseLengthAndSmoothing (juce::Random& random);
    void randomiseModulator (juce::Random& random);
    void showLengthNotice();
    void modulatorSwitchClicked();
    void updateModulatorEnablement();
    void bindModulatorAttachments();
    void followMod2Target();
    void targetChanged();

    void morphChanged();
    void morphDragStarted();
    void morphDragEnded();

    // Puts a text up in the information line, as ordinary text or as the warning, without a
    // countdown change.
    void putUpText (const juce::String& text, bool isWarning);
    // The warning's red, or the main text colour of the palette in force.
    juce::Colour infoTextColour() const;
    // What the line shows when no notice runs: the standing warning in red, or nothing.
    void putUpStandingText();

    // Every widget that uses one of the panel's look-and-feels lets go of it, and open pop-up
    // menus of the panel's combo boxes close (the look-and-feels are destroyed first).
    void releaseLookAndFeels();

    //==============================================================================
    juce::Rectangle<int> headerBounds, blendBounds, levelsBounds, toneBounds, mixBounds, modulatorBounds, infoBounds;
    bool settingsShown = false;

    LevelMeterComponent audio1Meter, audio2Meter, outputMeter;
    juce::Label audio1MeterLabel, audio2MeterLabel, outputMeterLabel;

    juce::Label infoLabel;
    int noticeTicks = 0;
    juce::String warningText;
    bool infoShowsWarning = false;

    ZantoriaAudioProcessor* processor;
    juce::AudioProcessorValueTreeState& apvts;

    juce::ComboBox modeCombo;
    juce::TextButton previousModeButton { "<" }, nextModeButton { ">" };
    juce::TextButton randomizeButton { "Randomize" }, randomizeAllButton { "All" };
    juce::TextButton modulatorRandomButton { "Randomize" };
    juce::TextButton gearButton;
    std::unique_ptr<SettingsViewComponent> settingsView;

    // BLEND
    juce::Slider resolutionDial, vocAttackDial, vocReleaseDial, hfEmphasisDial, vocDriveDial;
    juce::Label resolutionLabel, vocAttackLabel, vocReleaseLabel, hfEmphasisLabel, vocDriveLabel;
    juce::Slider mathBalanceDial, mathRectifyDial, mathTameDial, mathDriveDial, mathDCOffsetDial, mathTiltDial;
    juce::Label mathBalanceLabel, mathRectifyLabel, mathTameLabel, mathDriveLabel, mathDCOffsetLabel, mathTiltLabel;
    juce::Slider scAttackDial, scReleaseDial, scThresholdDial, scDepthDial;
    juce::Label scAttackLabel, scReleaseLabel, scThresholdLabel, scDepthLabel;
    juce::Slider fsCrossoverDial, fsWidthDial, fsTiltDial, fsLFORateDial;
    juce::Label fsCrossoverLabel, fsWidthLabel, fsTiltLabel, fsLFORateLabel;
    juce::Slider sgThresholdDial, sgTiltDial, psAmountDial, psTiltDial, biChunkDial, biTiltDial;
    juce::Label sgThresholdLabel, sgTiltLabel, psAmountLabel, psTiltLabel, biChunkLabel, biTiltLabel;
    juce::Slider probBiasDial, probHoldDial, probCrossfadeDial, probStereoDial;
    juce::Label probBiasLabel, probHoldLabel, probCrossfadeLabel, probStereoLabel;
    juce::Slider wsWindowDial, wsDriveDial, wsSmoothingDial;
    juce::Label wsWindowLabel, wsDriveLabel, wsSmoothingLabel;
    juce::Slider scrubScaleDial, scrubBiasDial, scrubSmoothingDial;
    juce::Label scrubScaleLabel, scrubBiasLabel, scrubSmoothingLabel;
    juce::Slider amDepthDial, amDCOffsetDial, amLFORateDial, fmDepthDial, fmFeedbackDial;
    juce::Label amDepthLabel, amDCOffsetLabel, amLFORateLabel, fmDepthLabel, fmFeedbackLabel;
    // TONE
    juce::Slider fxLowCutDial, heatDial, fxHiCutDial;
    juce::Label fxLowCutLabel, heatLabel, fxHiCutLabel;
    // MIX
    juce::Slider fxLevelDial, sig1LevelDial, sig2LevelDial, morphDial;
    juce::Label fxLevelLabel, sig1LevelLabel, sig2LevelLabel, morphLabel;
    // LEVELS
    juce::Slider outputVolDbDial, clipCeilingDbDial;
    juce::Label outputVolDbLabel, clipCeilingDbLabel;

    bool morphDragging = false;
    double lastMorphValue = 0.0;

    juce::TextButton directionButton { "1 > 2" };
    StepSequencerComponent stepGrid;

    // MODULATOR
    juce::TextButton shiftLeftButton { "<" }, clearStepsButton { "Clear" }, shiftRightButton { ">" };
    juce::Slider smoothingDial;
    juce::Label smoothingLabel;
    juce::TextButton modulatorOnButton { "On" };
    juce::ComboBox barsCombo, divCombo;
    juce::Label barsLabel, divLabel, lengthLabel;

    // Notices a change of the second sequencer's target. Hosts automate it from the audio
    // thread: the attachment hands every change to the message thread.
    std::unique_ptr<juce::ParameterAttachment> mod2TargetFollower;
    int lastTargetIndex = 0;

    juce::AudioParameterChoice* directionParameter = nullptr;
    juce::Random* seededRandom = nullptr;

    // Declared after every control they bind, so they go first.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> modulatorOnAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> barsAttachment, divAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> smoothingAttachment;
    std::unique_ptr<juce::ParameterAttachment> directionAttachment;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;

    FlatDotLookAndFeel flatDotLookAndFeel;
    NoArrowComboLookAndFeel noArrowComboLookAndFeel;
    RoundedComboLookAndFeel roundedComboLookAndFeel;
    ArrowButtonLookAndFeel arrowButtonLookAndFeel;
    GearButtonLookAndFeel gearButtonLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BlendComponent)
};
