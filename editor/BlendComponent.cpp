/*
 * Builds the main panel: a header with mode selection, randomisers and a settings toggle, cards of
 * rotary dials laid out from the static dialRows table, level meters, a step grid with its length
 * and smoothing controls, and an information line. Dials, combos and buttons are bound to
 * processor parameters through attachments. The constructor's order matters: handlers are
 * installed before the attachments whose first update should run them, and step values are loaded
 * before the grid's edit handler is set. A mode change re-picks which blend dials show and in
 * which cells. Notices go to the information line and are counted down by a 30 Hz timer, after
 * which any standing warning returns; mix rules, random draws and notice texts come from
 * PanelRules.
 */
#include "editor/BlendComponent.h"

#include "editor/LookAndFeels.h"

#include "processor/ModeCatalogue.h"
#include "processor/ParameterIds.h"
#include "processor/ParameterLayout.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace
{
// One parameter's help sentence. Lookups compare ids by string content with strcmp, so these need
// not be the same pointers as the ones callers pass.
struct HelpText
{
    const char* parameterId;
    const char* text;
};

// What each control does, appended to its value in the information line. The parameters
// not listed (mode, direction, output volume, clip ceiling, the sequencer switches, lengths
// and the second sequencer's target) have none.
const HelpText paramHelpTexts[] = {
    { ParamIds::resolution, "Sets how finely the spectrum is split. Higher values give crisper, more articulate vocoding." },
    { ParamIds::vocAttack, "How quickly the effect responds when Audio 1 gets louder. Short for crisp transients." },
    { ParamIds::vocRelease, "How quickly the effect releases after Audio 1 quiets. Short for snappy, long for sustained tails." },
    { ParamIds::hfEmphasis, "Tilts the highs of the output. Push up to brighten dull results, down to soften harsh ones." },
    { ParamIds::vocDrive, "Drives the output into saturation. Higher values add grit and a more aggressive character." },
    { ParamIds::mathBalance, "Tilts the mix between Audio 1 and Audio 2 before they are combined. 50% is equal." },
    { ParamIds::mathRectify, "Adds an octave-up, buzzy character. 0% is clean; 100% is fully buzzy." },
    { ParamIds::mathTame, "Smooths out harsh peaks. 0% leaves the spikes raw and aggressive; higher values squash them into a rounder, gentler tone." },
    { ParamIds::mathDrive, "Drives both inputs harder before multiplying. Adds harmonic density and a richer ring-mod tone." },
    { ParamIds::mathDCOffset, "Bleeds the carrier through the multiply. 0% is pure ring-mod; 100% leans into AM-tremolo character with the carrier always audible." },
    { ParamIds::mathTilt, "Spectrally tilts the two inputs against each other before the math. Positive favours Audio 1's highs and Audio 2's lows; negative is the opposite." },
    { ParamIds::scAttack, "How quickly the effect responds when Audio 1 gets louder. Short to catch hits, long to let them through." },
    { ParamIds::scRelease, "How quickly Audio 2 returns once Audio 1 quiets down. Long for smooth pump, short for tight rhythm." },
    { ParamIds::scThreshold, "Level Audio 1 needs to reach before any ducking happens. Higher lets quiet content pass through." },
    { ParamIds::scDepth, "How much Audio 2 is shaped by Audio 1. 100% silences Audio 2 fully on Audio 1's loudest peaks." },
    { ParamIds::fsCrossover, "The frequency where Audio 1's lows hand off to Audio 2's highs (or the other way, with Direction)." },
    { ParamIds::fsWidth, "Smooths the handoff. 0% is a hard split; higher values blend the two sources around the crossover." },
    { ParamIds::fsTilt, "Tilts the balance toward lows or highs without moving the crossover frequency." },
    { ParamIds::fsLFORate, "Animates the crossover by sweeping it up and down by up to an octave. 0 turns the sweep off." },
    { ParamIds::sgThreshold, "How loud Audio 2 has to be at a frequency before Audio 1 is heard there. Higher gates harder." },
    { ParamIds::sgTilt, "Makes the gate respond differently across the spectrum. Tilts toward gating highs or lows harder." },
    { ParamIds::psAmount, "How much of Audio 2's timing and positioning character is imprinted onto Audio 1. 100% takes all of it." },
    { ParamIds::psTilt, "Tilts the swap toward highs or lows. Use to apply more of the effect to one end of the spectrum." },
    { ParamIds::biChunk, "Group size for the alternating spectral pattern. Smaller groups give a tighter, denser interleave." },
    { ParamIds::biTilt, "Tilts the alternation so highs or lows lean toward one source rather than splitting evenly." },
    { ParamIds::probBias, "Skews the choice toward Audio 1 or Audio 2 regardless of which is louder at the moment." },
    { ParamIds::probHold, "Minimum time spent on a chosen source before another decision. Longer values give a chunkier texture." },
    { ParamIds::probCrossfade, "Smooths the abrupt cuts at switch points with a brief crossfade for a softer feel." },
    { ParamIds::probStereo, "Spreads the choice across channels. Higher values let left and right pick their source independently." },
    { ParamIds::wsWindow, "How far Audio 1 can swing the playback. Longer windows give wilder, more dramatic pitch warping." },
    { ParamIds::wsDrive, "Pushes Audio 1 harder into the modulator. Higher values pin the effect to the loud peaks of Audio 1." },
    { ParamIds::wsSmoothing, "Smooths the modulation for a calmer feel. Useful when Audio 1 is noisy or the result feels jittery." },
    { ParamIds::fmDepth, "How strongly Audio 1 modulates Audio 2's pitch. Subtle vibrato at low values, dramatic warping at high." },
    { ParamIds::fmFeedback, "Feeds output back into the modulator. Adds harmonics and bite, getting noisier at higher values." },
    { ParamIds::amDepth, "How strongly Audio 1 controls Audio 2's loudness. 0% leaves Audio 2 unchanged." },
    { ParamIds::amDCOffset, "Keeps Audio 2 audible even when Audio 1 is quiet. Higher values let more of Audio 2 through." },
    { ParamIds::amLFORate, "Adds an internal sine wave for steady tremolo on top of the modulation. 0 turns it off." },
    { ParamIds::scrubScale, "How far the playhead jumps with Audio 2's level. Subtle wobble at low values, dramatic stretch at high." },
    { ParamIds::scrubBias, "Steady playback drift. +100% plays forward at normal speed, 0% holds, -100% plays in reverse." },
    { ParamIds::scrubSmoothing, "Smooths the playhead motion. Higher values glide between positions instead of jumping." },
    { ParamIds::fxLowCut, "Cuts everything below this frequency from the blended signal. Use to tighten up rumble or low-end mud." },
    { ParamIds::heat, "Adds warmth and saturation to the blended signal." },
    { ParamIds::fxHiCut, "Cuts everything above this frequency from the blended signal. Use to tame harshness or sibilance." },
    { ParamIds::fxLevel, "Loudness of the blended (effected) signal in the output." },
    { ParamIds::sig1Level, "Loudness of the raw, unprocessed Audio 1 in the output." },
    { ParamIds::sig2Level, "Loudness of the raw, unprocessed Audio 2 in the output." },
    { ParamIds::morph, "One-knob crossfade between unprocessed Audio 1, the blended signal, and unprocessed Audio 2." },
    { ParamIds::smoothing, "Smooths the jumps between sequencer steps. 0% is hard steps; 100% glides smoothly between them." },
};

// At the 30 Hz timer rate, 60 ticks keep a value notice up for two seconds.
constexpr int noticeTicksForValue = 60;
constexpr int timerHz = 30;
// Used for warning text whatever the theme; infoTextColour picks it over the palette's text
// colour.
const juce::Colour warningColour (0xffff4040);

// The fixed layout width. The blend row is 466 + a 12 px gap + 196, the tone and mix row is 286 +
// 12 + 376, and both come to 674.
constexpr int columnWidth = 674;
constexpr int outerMargin = 14;
constexpr int rowGap = 8;
// Five blend cells of 90 px after an 8 px inset fill 458 of the blend card's 466 px.
constexpr int dialCellWidth = 90;

const ModeInfo* selectedRow (const juce::ComboBox& combo)
{
    // Returns the row for the combo's selected index; callers fall back to defaults when it is
    // null.
    return findModeRow (combo.getSelectedItemIndex());
}

// Open pop-up menus are windows of their own on the desktop: they read their look-and-feel's
// colours only while they paint, and a look-and-feel change tells them nothing.
void repaintWindowsDrawnWith (std::initializer_list<const juce::LookAndFeel*> lookAndFeels)
{
    // Goes through every top-level desktop window and repaints those whose look-and-feel is one of
    // the given ones, compared by address.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr
            && std::find (lookAndFeels.begin(), lookAndFeels.end(), &window->getLookAndFeel()) != lookAndFeels.end())
            window->repaint();
}
} // namespace

// clang-format off
#define ZANTORIA_DIAL(id) ParamIds::id, &BlendComponent::id##Dial, &BlendComponent::id##Label
// Each ZANTORIA_DIAL(x) expands to ParamIds::x and pointers to the members xDial and xLabel, so a
// row's token must name all three. Blend rows in different modes may share a cell, because only
// one mode's dials are visible at a time. The smoothing row must stay last: the constructor sets
// it up separately through dialRows.back().
const std::array<BlendComponent::DialRow, BlendComponent::numDials> BlendComponent::dialRows {{
    //            parameter                 label          suffix    information line                        section                cell
    { ZANTORIA_DIAL (resolution),     "Resolution",  "",       "Resolution: ",    ValueFormat::powerOfTwo, "",      DialSection::blend,  0 },
    { ZANTORIA_DIAL (vocAttack),      "Attack",      " ms",    "Attack: ",        ValueFormat::oneDecimal, " ms",   DialSection::blend,  1 },
    { ZANTORIA_DIAL (vocRelease),     "Release",     " ms",    "Release: ",       ValueFormat::oneDecimal, " ms",   DialSection::blend,  2 },
    { ZANTORIA_DIAL (hfEmphasis),     "HF Emphasis", " dB",    "HF Emphasis: ",   ValueFormat::oneDecimal, " dB",   DialSection::blend,  3 },
    { ZANTORIA_DIAL (vocDrive),       "Drive",       "%",      "Drive: ",         ValueFormat::integer,    "%",     DialSection::blend,  3 },
    { ZANTORIA_DIAL (mathBalance),    "Balance",     "%",      "Balance: ",       ValueFormat::integer,    "%",     DialSection::blend,  0 },
    { ZANTORIA_DIAL (mathRectify),    "Rectify",     "%",      "Rectify: ",       ValueFormat::integer,    "%",     DialSection::blend,  3 },
    { ZANTORIA_DIAL (mathTame),       "Tame",        "%",      "Tame: ",          ValueFormat::integer,    "%",     DialSection::blend,  4 },
    { ZANTORIA_DIAL (mathDrive),      "Drive",       "%",      "Drive: ",         ValueFormat::integer,    "%",     DialSection::blend,  2 },
    { ZANTORIA_DIAL (mathDCOffset),   "DC Offset",   "%",      "DC Offset: ",     ValueFormat::integer,    "%",     DialSection::blend,  2 },
    { ZANTORIA_DIAL (mathTilt),       "Tilt",        "%",      "Tilt: ",          ValueFormat::integer,    "%",     DialSection::blend,  1 },
    { ZANTORIA_DIAL (scAttack),       "Attack",      " ms",    "Attack: ",        ValueFormat::oneDecimal, " ms",   DialSection::blend,  0 },
    { ZANTORIA_DIAL (scRelease),      "Release",     " ms",    "Release: ",       ValueFormat::oneDecimal, " ms",   DialSection::blend,  1 },
    { ZANTORIA_DIAL (scThreshold),    "Threshold",   "%",      "Threshold: ",     ValueFormat::integer,    "%",     DialSection::blend,  2 },
    { ZANTORIA_DIAL (scDepth),        "Depth",       "%",      "Depth: ",         ValueFormat::integer,    "%",     DialSection::blend,  3 },
    { ZANTORIA_DIAL (fsCrossover),    "Crossover",   " Hz",    "Crossover: ",     ValueFormat::integer,    " Hz",   DialSection::blend,  0 },
    { ZANTORIA_DIAL (fsWidth),        "Width",       "%",      "Width: ",         ValueFormat::integer,    "%",     DialSection::blend,  1 },
    { ZANTORIA_DIAL (fsTilt),         "Tilt",        "%",      "Tilt: ",          ValueFormat::integer,    "%",     DialSection::blend,  2 },
    { ZANTORIA_DIAL (fsLFORate),      "LFO Rate",    " Hz",    "LFO Rate: ",      ValueFormat::oneDecimal, " Hz",   DialSection::blend,  3 },
    { ZANTORIA_DIAL (sgThreshold),    "Threshold",   "%",      "Threshold: ",     ValueFormat::integer,    "%",     DialSection::blend,  1 },
    { ZANTORIA_DIAL (sgTilt),         "Tilt",        "%",      "Tilt: ",          ValueFormat::integer,    "%",     DialSection::blend,  2 },
    { ZANTORIA_DIAL (psAmount),       "Amount",      "%",      "Amount: ",        ValueFormat::integer,    "%",     DialSection::blend,  1 },
    { ZANTORIA_DIAL (psTilt),         "Tilt",        "%",      "Tilt: ",          ValueFormat::integer,    "%",     DialSection::blend,  2 },
    { ZANTORIA_DIAL (biChunk),        "Chunk",       "",       "Chunk: ",         ValueFormat::powerOfTwo, " bins", DialSection::blend,  1 },
    { ZANTORIA_DIAL (biTilt),         "Tilt",        "%",      "Tilt: ",          ValueFormat::integer,    "%",     DialSection::blend,  2 },
    { ZANTORIA_DIAL (probBias),       "Bias",        "%",      "Bias: ",          ValueFormat::integer,    "%",     DialSection::blend,  0 },
    { ZANTORIA_DIAL (probHold),       "Hold",        " ms",    "Hold: ",          ValueFormat::oneDecimal, " ms",   DialSection::blend,  1 },
    { ZANTORIA_DIAL (probCrossfade),  "Crossfade",   " ms",    "Crossfade: ",     ValueFormat::oneDecimal, " ms",   DialSection::blend,  2 },
    { ZANTORIA_DIAL (probStereo),     "Stereo",      "%",      "Stereo: ",        ValueFormat::integer,    "%",     DialSection::blend,  3 },
    { ZANTORIA_DIAL (wsWindow),       "Window",      " ms",    "Window: ",        ValueFormat::oneDecimal, " ms",   DialSection::blend,  2 },
    { ZANTORIA_DIAL (wsDrive),        "Drive",       "%",      "Drive: ",         ValueFormat::integer,    "%",     DialSection::blend,  3 },
    { ZANTORIA_DIAL (wsSmoothing),    "Smoothing",   "%",      "Smoothing: ",     ValueFormat::integer,    "%",     DialSection::blend,  4 },
    { ZANTORIA_DIAL (scrubScale),     "Scale",       "",       "Scale: ",         ValueFormat::integer,    "",      DialSection::blend,  0 },
    { ZANTORIA_DIAL (scrubBias),      "Bias",        "%",      "Bias: ",          ValueFormat::integer,    "%",     DialSection::blend,  1 },
    { ZANTORIA_DIAL (scrubSmoothing), "Smoothing",   "%",      "Smoothing: ",     ValueFormat::integer,    "%",     DialSection::blend,  2 },
    { ZANTORIA_DIAL (amDepth),        "Depth",       "%",      "Depth: ",         ValueFormat::integer,    "%",     DialSection::blend,  0 },
    { ZANTORIA_DIAL (amDCOffset),     "DC Offset",   "%",      "DC Offset: ",     ValueFormat::integer,    "%",     DialSection::blend,  1 },
    { ZANTORIA_DIAL (amLFORate),      "LFO Rate",    " Hz",    "LFO Rate: ",      ValueFormat::oneDecimal, " Hz",   DialSection::blend,  2 },
    { ZANTORIA_DIAL (fmDepth),        "Depth",       "%",      "Depth: ",         ValueFormat::integer,    "%",     DialSection::blend,  0 },
    { ZANTORIA_DIAL (fmFeedback),     "Feedback",    "%",      "Feedback: ",      ValueFormat::integer,    "%",     DialSection::blend,  1 },
    { ZANTORIA_DIAL (fxLowCut),       "LowCut",      " Hz",    "LowCut: ",        ValueFormat::integer,    " Hz",   DialSection::tone,   0 },
    { ZANTORIA_DIAL (heat),           "Heat",        "%",      "Heat: ",          ValueFormat::integer,    "%",     DialSection::tone,   1 },
    { ZANTORIA_DIAL (fxHiCut),        "HiCut",       " Hz",    "HiCut: ",         ValueFormat::integer,    " Hz",   DialSection::tone,   2 },
    { ZANTORIA_DIAL (fxLevel),        "FX Level",    "%",      "FX Level: ",      ValueFormat::integer,    "%",     DialSection::mix,    0 },
    { ZANTORIA_DIAL (sig1Level),      "Signal 1",    "%",      "Signal 1: ",      ValueFormat::integer,    "%",     DialSection::mix,    1 },
    { ZANTORIA_DIAL (sig2Level),      "Signal 2",    "%",      "Signal 2: ",      ValueFormat::integer,    "%",     DialSection::mix,    2 },
    { ZANTORIA_DIAL (outputVolDb),    "Vol",         " dB",    "Output Volume: ", ValueFormat::oneDecimal, " dB",   DialSection::levels, 0 },
    { ZANTORIA_DIAL (clipCeilingDb),  "Clip",        " dBFS",  "Clip Ceiling: ",  ValueFormat::oneDecimal, " dBFS", DialSection::levels, 1 },
    { ZANTORIA_DIAL (morph),          "Morph",       "%",      "Morph: ",         ValueFormat::integer,    "%",     DialSection::mix,    3 },
    { ZANTORIA_DIAL (smoothing),      "Smoothing",   "%",      "Smoothing: ",     ValueFormat::integer,    "%",     DialSection::modulator, 0 },
}};
#undef ZANTORIA_DIAL
// clang-format on

//==============================================================================
BlendComponent::BlendComponent (ZantoriaAudioProcessor* processorToUse)
    : processor (processorToUse),
      apvts (processorToUse->apvts)
{
    // Runs before settingsView exists, which is why applyTheme checks it for null.
    applyTheme();

    randomizeButton.onClick = [this]
    {
        // The mode, then the dials, then the mode's text, so the mode's text replaces any notice
        // the dials raised.
        randomiseModeAndDials (randomGenerator());
        showModeInfo();
    };
    randomizeAllButton.onClick = [this] { randomiseAll (randomGenerator()); };
    modulatorRandomButton.onClick = [this] { randomiseModulator (randomGenerator()); };
    addAndMakeVisible (randomizeButton);
    addAndMakeVisible (randomizeAllButton);
    addAndMakeVisible (modulatorRandomButton);

    gearButton.setLookAndFeel (&gearButtonLookAndFeel);
    gearButton.setButtonText ({});
    // Shows the settings view in place of the section cards, or brings the cards back.
    gearButton.onClick = [this] { setSettingsShown (! settingsShown); };
    addAndMakeVisible (gearButton);

    settingsView = std::make_unique<SettingsViewComponent>();
    // Forwards only when the owner has set onToggleTheme.
    settingsView->onToggleTheme = [this]
    {
        if (onToggleTheme)
            onToggleTheme();
    };
    // Added hidden; setSettingsShown makes it visible.
    addChildComponent (*settingsView);

    // A row with a heading starts a new section in the menu before its own item, and each item
    // takes the row's id.
    for (const auto& row : modeTable)
    {
        if (row.heading != nullptr)
            modeCombo.addSectionHeading (row.heading);
        modeCombo.addItem (row.name, row.id);
    }
    // Set before the attachment below, so that the attachment's first selection runs it.
    modeCombo.onChange = [this] { modeChanged(); };
    modeCombo.setLookAndFeel (&roundedComboLookAndFeel);
    addAndMakeVisible (modeCombo);
    // Its first update selects the stored mode and runs modeChanged.
    modeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, ParamIds::mode, modeCombo);

    // Arrow buttons step through the menu's items rather than through ids.
    previousModeButton.onClick = [this] { stepMode (-1); };
    previousModeButton.setLookAndFeel (&arrowButtonLookAndFeel);
    addAndMakeVisible (previousModeButton);
    nextModeButton.onClick = [this] { stepMode (+1); };
    nextModeButton.setLookAndFeel (&arrowButtonLookAndFeel);
    addAndMakeVisible (nextModeButton);

    // Every row except the modulator's smoothing dial, which is set up after the step controls.
    for (const auto& row : dialRows)
        if (row.section != DialSection::modulator)
            setUpDialFromRow (row);

    bindDirection();
    addAndMakeVisible (directionButton);

    // Loaded before the edit handler is set, so that loading writes nothing back.
    reloadStepValues();
    // The lambda forwards each edited step to sequencer 0 and shows a notice.
    stepGrid.onStepChanged = [this] (int step, float value) { stepValueChanged (step, value); };
    addAndMakeVisible (stepGrid);

    // The left arrow passes +1 and the right arrow −1 to PanelRules::shiftedSteps.
    shiftLeftButton.onClick = [this] { shiftSteps (+1); };
    shiftLeftButton.setLookAndFeel (&arrowButtonLookAndFeel);
    addAndMakeVisible (shiftLeftButton);
    clearStepsButton.onClick = [this] { clearSteps(); };
    addAndMakeVisible (clearStepsButton);
    shiftRightButton.onClick = [this] { shiftSteps (-1); };
    shiftRightButton.setLookAndFeel (&arrowButtonLookAndFeel);
    addAndMakeVisible (shiftRightButton);

    // The smoothing dial: it gets a fixed 0 to 100 range here and is bound later with the other
    // modulator controls.
    setUpDialFromRow (dialRows.back());

    modulatorOnButton.setClickingTogglesState (true);
    modulatorOnButton.onClick = [this] { modulatorSwitchClicked(); };
    addAndMakeVisible (modulatorOnButton);

    // Item ids start at 1, since a ComboBox id of 0 means that nothing is selected.
    const auto setUpLengthCombo = [this] (juce::ComboBox& combo, ChoiceList choices)
    {
        const auto texts = choiceTexts (choices);
        for (int i = 0; i < texts.size(); ++i)
            combo.addItem (texts[i], i + 1);
        combo.setLookAndFeel (&noArrowComboLookAndFeel);
        combo.setJustificationType (juce::Justification::centred);
        // Runs on every selection change, including the one the attachment makes when it is
        // created.
        combo.onChange = [this] { showLengthNotice(); };
        addAndMakeVisible (combo);
    };
    setUpLengthCombo (barsCombo, ChoiceList::bars);
    setUpLengthCombo (divCombo, ChoiceList::dividers);

    for (auto [label, text] : std::initializer_list<std::pair<juce::Label*, const char*>> { { &barsLabel, "Bars" },
                                                                                          { &divLabel, "Div" },
                                                                                          { &lengthLabel, "Length:" } })
    {
        label->setText (text, juce::dontSendNotification);
        addAndMakeVisible (*label);
    }

    // Set up before the attachments, with the target's current index noted so that binding raises
    // no notice.
    followMod2Target();
    // The handlers above exist already, so the attachments' first update runs them.
    bindModulatorAttachments();

    infoLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (infoLabel);

    using MeterRow = std::tuple<LevelMeterComponent*, juce::Label*, const char*>;
    for (auto [meter, label, text] : std::initializer_list<MeterRow> { { &audio1Meter, &audio1MeterLabel, "A1" },
                                                                       { &audio2Meter, &audio2MeterLabel, "A2" },
                                                                       { &outputMeter, &outputMeterLabel, "Out" } })
    {
        addAndMakeVisible (*meter);
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    // The modulator switch's state has been loaded by now, so the dimming matches the stored
    // parameter.
    updateModulatorEnablement();
    // Setting the dials up made every one of them visible.
    updateDialVisibility();
    // At zero size every box collapses onto the margin; the parent's later setBounds lays things
    // out again.
    resized();
}

BlendComponent::~BlendComponent()
{
    // Components must stop using the member look-and-feels before those are destroyed along with
    // this object.
    releaseLookAndFeels();
}

void BlendComponent::releaseLookAndFeels()
{
    // A combo's open menu is a window of its own that draws with the combo's look-and-feel.
    for (auto* combo : { &modeCombo, &barsCombo, &divCombo })
        combo->hidePopup();

    // All dials, the modulator's smoothing dial included, use flatDotLookAndFeel.
    for (const auto& row : dialRows)
        (this->*row.dial).setLookAndFeel (nullptr);

    for (juce::Component* user : std::initializer_list<juce::Component*> { &modeCombo, &barsCombo, &divCombo,
                                                                           &previousModeButton, &nextModeButton,
                                                                           &shiftLeftButton, &shiftRightButton,
                                                                           &gearButton })
        user->setLookAndFeel (nullptr);
}

//==============================================================================
void BlendComponent::setupDial (juce::Slider& dial, juce::Label& label, const juce::String& labelText, double minimum,
                                double maximum, double defaultValue, double interval)
{
    // The range is set before the value so that the value is clamped into the new range.
    dial.setRange (minimum, maximum, interval);
    dial.setValue (defaultValue, juce::dontSendNotification);
    // Alt plus double-click returns the dial to its default.
    dial.setDoubleClickReturnValue (true, defaultValue, juce::ModifierKeys::altModifier);
    dial.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    dial.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // A whole sweep in 120 px of vertical drag.
    dial.setMouseDragSensitivity (120);
    dial.setLookAndFeel (&flatDotLookAndFeel);
    addAndMakeVisible (dial);

    label.setText (labelText, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);
}

void BlendComponent::attachDial (juce::Slider& dial, const char* parameterId)
{
    // The attachment sets the dial to the parameter's current value at once, replacing the default
    // from setupDial. It lives in sliderAttachments for as long as this component does.
    sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, parameterId, dial));
}

void BlendComponent::installValueNotice (juce::Slider& dial, std::function<juce::String()> valueText, const char* parameterId)
{
    // Replaces any earlier onValueChange. parameterId is kept as a pointer, so it must outlive the
    // dial, as the ParamIds constants used here do.
    dial.onValueChange = [this, slider = &dial, valueText = std::move (valueText), parameterId]
    {
        // Only what the user is on speaks: a change elsewhere (automation, a randomiser)
        // leaves the line alone.
        if (! slider->isMouseOverOrDragging (true))
            return;

        // Shows the formatted value followed by the help text for two seconds.
        showNotice (composeInfoText (valueText(), parameterId), noticeTicksForValue);
    };
}

void BlendComponent::setUpDialFromRow (const DialRow& row)
{
    auto& dial = this->*row.dial;
    auto& label = this->*row.label;

    // The modulator's dial has no parameter definition lookup here; it gets a fixed 0 to 100 range
    // with a default of 100 and a step of 1.
    if (row.section == DialSection::modulator)
    {
        setupDial (dial, label, row.labelText, 0.0, 100.0, 100.0, 1.0);
    }
    else
    {
        // Range, default and step come from the same definition that builds the parameter, so the
        // dial and the parameter agree.
        const auto* definition = findParameterDefinition (row.parameterId);
        jassert (definition != nullptr);
        setupDial (dial, label, row.labelText, definition->start, definition->end, definition->defaultValue,
                   definition->step);
    }

    // An empty suffix starts with its terminating zero, so no suffix is set.
    if (*row.suffix != 0)
        dial.setTextValueSuffix (row.suffix);

    // Smoothing is bound with the modulator's other controls.
    if (row.section != DialSection::modulator)
        attachDial (dial, row.parameterId);

    // Morph gets its own handlers, which drive the three level dials and track dragging, instead
    // of the plain value notice.
    if (&dial == &morphDial)
    {
        dial.onValueChange = [this] { morphChanged(); };
        dial.onDragStart = [this] { morphDragStarted(); };
        dial.onDragEnd = [this] { morphDragEnded(); };
        return;
    }

    // The text is built at each change from the row's name, the formatted value and its unit. The
    // row pointer stays valid because dialRows is static.
    installValueNotice (dial,
                        [slider = &dial, dialRow = &row]
                        { return dialRow->infoName + formatDialValue (dialRow->format, slider->getValue()) + dialRow->infoUnit; },
                        row.parameterId);
}

// integer truncates toward zero (49.7 shows as "49"). powerOfTwo shows 2 to the dial's value: a
// resolution of 7 shows "128", and a chunk of 3 with the unit " bins" shows "8 bins".
juce::String BlendComponent::formatDialValue (ValueFormat format, double value)
{
    switch (format)
    {
        case ValueFormat::integer:    return juce::String ((int) value);
        case ValueFormat::oneDecimal: return juce::String (value, 1);
        case ValueFormat::powerOfTwo: return juce::String (1 << (int) value);
    }
    // Reached only for a format value that the switch does not list.
    return {};
}

juce::Slider& BlendComponent::dialFor (const char* parameterId)
{
    // A linear search by id content. An unknown id asserts in debug builds and falls back to the
    // resolution dial.
    for (const auto& row : dialRows)
        if (std::strcmp (row.parameterId, parameterId) == 0)
            return this->*row.dial;

    jassertfalse;
    return resolutionDial;
}

//==============================================================================
void BlendComponent::modeChanged()
{
    updateDialVisibility();
    showModeInfo();
}

void BlendComponent::stepMode (int delta)
{
    // A negative index means there is no step to take. The synchronous notification runs
    // modeChanged and the attachment before this returns.
    const int index = PanelRules::steppedModeIndex (modeCombo.getNumItems(), modeCombo.getSelectedItemIndex(), delta);
    if (index >= 0)
        modeCombo.setSelectedItemIndex (index, juce::sendNotificationSync);
}

int BlendComponent::currentAlgorithm() const
{
    const auto* row = selectedRow (modeCombo);
    // Algorithm 1 stands in whenever no row is selected; currentVariant does the same with variant
    // 1.
    return row != nullptr ? row->algorithm : 1;
}

int BlendComponent::currentVariant() const
{
    const auto* row = selectedRow (modeCombo);
    return row != nullptr ? row->variant : 1;
}

bool BlendComponent::modeHidesDirection() const
{
    return PanelRules::modeHidesDirection (modeCombo.getSelectedItemIndex());
}

void BlendComponent::showModeInfo()
{
    const auto text = PanelRules::modeInfoText (modeCombo.getSelectedItemIndex());
    // Zero ticks keep the mode's text up until something replaces it; an empty text leaves the
    // line as it is.
    if (text.isNotEmpty())
        showNotice (text, 0);
}

//==============================================================================
void BlendComponent::bindDirection()
{
    // Only a choice parameter is bound. Otherwise no attachment is made and the button gets no
    // click handler.
    directionParameter = dynamic_cast<juce::AudioParameterChoice*> (apvts.getParameter (ParamIds::direction));
    if (directionParameter == nullptr)
        return;

    directionAttachment = std::make_unique<juce::ParameterAttachment> (
        *directionParameter, [this] (float newValue) { directionParameterChanged (newValue); }, nullptr);
    // Sets the button's text from the stored choice at once.
    directionAttachment->sendInitialUpdate();
    // Set after the attachment exists, since cycleDirection uses it.
    directionButton.onClick = [this] { cycleDirection(); };
}

void BlendComponent::directionParameterChanged (float newValue)
{
    const auto& names = directionParameter->choices;
    // Maps the parameter's value to a choice index through PanelRules, so the button shows that
    // choice's name.
    directionButton.setButtonText (names[PanelRules::directionChoiceIndex (newValue, names.size())]);
}

void BlendComponent::cycleDirection()
{
    const int newIndex = PanelRules::nextDirectionIndex (directionParameter->getIndex());
    // Wraps the change in a complete host gesture; the attachment's callback then updates the
    // button's text.
    directionAttachment->setValueAsCompleteGesture ((float) newIndex);
    showNotice (PanelRules::directionNotice (newIndex), noticeTicksForValue);
}

//==============================================================================
juce::Random& BlendComponent::randomGenerator()
{
    // A seeded generator, when one is set, replaces the system generator for every draw of a
    // click, so the same seed repeats the whole sequence.
    return seededRandom != nullptr ? *seededRandom : juce::Random::getSystemRandom();
}

void BlendComponent::randomiseModeAndDials (juce::Random& random)
{
    const int modeIndex = PanelRules::drawRandomModeIndex (random);
    // Synchronous, so updateDialVisibility has already run and isVisible below reflects the new
    // mode.
    if (modeIndex >= 0)
        modeCombo.setSelectedItemIndex (modeIndex, juce::sendNotificationSync);

    // The new mode's dials are visible now; hidden ones keep their values and draw nothing.
    for (const auto* parameterId : PanelRules::randomisedBlendDialIds)
    {
        auto& dial = dialFor (parameterId);
        // Drive for the math modes is drawn from its own rule, not from the dial's full range.
        if (&dial == &mathDriveDial)
        {
            if (dial.isVisible())
                dial.setValue (PanelRules::drawMathDrive (random), juce::sendNotificationSync);
        }
        else
        {
            randomiseDial (random, dial);
        }
    }

    // Also for the modes that hide the direction button.
    if (directionAttachment != nullptr)
        directionAttachment->setValueAsCompleteGesture ((float) PanelRules::drawRandomDirection (random));
}

void BlendComponent::randomiseDial (juce::Random& random, juce::Slider& dial)
{
    // Uses the dial's current range and interval, so the resolution dial of a filter-bank vocoder
    // is drawn from 0 to 10, as updateDialVisibility sets.
    if (dial.isVisible())
        dial.setValue (PanelRules::drawDialValue (random, dial.getMinimum(), dial.getMaximum(), dial.getInterval()),
                       juce::sendNotificationSync);
}

void BlendComponent::randomiseAll (juce::Random& random)
{
    randomiseModeAndDials (random);

    // On, the steps and length are randomised before the switch turns on. Off, the switch turns
    // off and Morph goes to the middle, so morphChanged resets the three level dials to match.
    if (PanelRules::drawModulatorOnForAll (random))
    {
        randomiseSteps (random);
        modulatorOnButton.setToggleState (true, juce::sendNotificationSync);
    }
    else
    {
        modulatorOnButton.setToggleState (false, juce::sendNotificationSync);
        morphDial.setValue (50.0, juce::sendNotificationSync);
    }

    // Last, so the mode's text replaces whatever the steps, the switch or Morph said.
    showModeInfo();
}

//==============================================================================
void BlendComponent::stepValueChanged (int step, float value)
{
    // The grid edits only sequencer 0.
    processor->setStepValue (0, step, value);
    showNotice (PanelRules::stepEditNotice (step, value), noticeTicksForValue);
}

void BlendComponent::storeSteps (const PanelRules::StepValues& values)
{
    // One step after another: a block starting in between takes some old and some new.
    for (int step = 0; step < PanelRules::numSteps; ++step)
    {
        // The grid is updated along with the processor, so after the loop the grid and sequencer 0
        // hold the same values.
        stepGrid.setStepValue (step, values[(size_t) step]);
        processor->setStepValue (0, step, values[(size_t) step]);
    }
}

PanelRules::StepValues BlendComponent::gridSteps() const
{
    // Read from the grid, which storeSteps keeps equal to the processor's steps; shifting and
    // Morph following both start from here.
    PanelRules::StepValues values {};
    for (int step = 0; step < PanelRules::numSteps; ++step)
        values[(size_t) step] = stepGrid.getStepValue (step);
    return values;
}

void BlendComponent::shiftSteps (int direction)
{
    storeSteps (PanelRules::shiftedSteps (gridSteps(), direction));
    showNotice (PanelRules::shiftNotice (direction), noticeTicksForValue);
}

void BlendComponent::clearSteps()
{
    // A value-initialised StepValues sets every step to zero.
    storeSteps ({});
    showNotice (PanelRules::clearStepsNotice(), noticeTicksForValue);
}

void BlendComponent::randomiseSteps (juce::Random& random)
{
    const auto steps = PanelRules::drawRandomSteps (random);
    // The steps, then the length and smoothing; the closing notice naming the step style replaces
    // the length notice that the combos raise.
    storeSteps (steps.values);
    randomiseLengthAndSmoothing (random);
    showNotice (PanelRules::randomStepsNotice (steps.styleName), noticeTicksForValue);
}

void BlendComponent::randomiseLengthAndSmoothing (juce::Random& random)
{
    // The choice lists are passed so that the drawn indices are valid for these combos.
    const auto length = PanelRules::drawLengthAndSmoothing (random, choiceTexts (ChoiceList::bars),
                                                            choiceTexts (ChoiceList::dividers));

    barsCombo.setSelectedItemIndex (length.barsIndex, juce::sendNotificationSync);
    divCombo.setSelectedItemIndex (length.divIndex, juce::sendNotificationSync);
    smoothingDial.setValue (length.smoothing, juce::sendNotificationSync);
}

void BlendComponent::randomiseModulator (juce::Random& random)
{
    randomiseSteps (random);
    modulatorOnButton.setToggleState (true, juce::sendNotificationSync);
    // The last notice wins over the one randomiseSteps showed.
    showNotice (PanelRules::modulatorRandomisedNotice(), noticeTicksForValue);
}

void BlendComponent::showLengthNotice()
{
    // Uses the texts the combos show now.
    showNotice (PanelRules::lengthNotice (barsCombo.getText(), divCombo.getText()), noticeTicksForValue);
}

void BlendComponent::modulatorSwitchClicked()
{
    const bool on = modulatorOnButton.getToggleState();
    modulatorOnButton.setButtonText (on ? "On" : "Off");
    updateModulatorEnablement();
    showNotice (PanelRules::modulatorSwitchNotice (on), noticeTicksForValue);
}

void BlendComponent::updateModulatorEnablement()
{
    const bool on = modulatorOnButton.getToggleState();
    // With the switch off, the step controls are disabled and drawn at 35% opacity.
    const float stepControlsAlpha = on ? 1.0f : 0.35f;

    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &stepGrid, &shiftLeftButton, &clearStepsButton, &shiftRightButton, &smoothingDial, &barsCombo, &divCombo })
    {
        control->setEnabled (on);
        control->setAlpha (stepControlsAlpha);
    }

    // The labels are only dimmed; labels take no input.
    for (auto* label : { &smoothingLabel, &barsLabel, &divLabel, &lengthLabel })
        label->setAlpha (stepControlsAlpha);

    // While the sequencer plays it drives the mix through Morph: the levels only follow.
    // The parameter's own value: when a host sets it on this thread, the button hears of
    // it before the tree's copy of the raw value is updated.
    const float levelsAlpha = apvts.getParameter (ParamIds::seqEnabled)->getValue() > 0.5f ? 0.35f : 1.0f;
    for (juce::Component* level : std::initializer_list<juce::Component*> {
             &fxLevelDial, &sig1LevelDial, &sig2LevelDial, &fxLevelLabel, &sig1LevelLabel, &sig2LevelLabel })
        level->setAlpha (levelsAlpha);
}

void BlendComponent::bindModulatorAttachments()
{
    modulatorOnAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, ParamIds::seqEnabled, modulatorOnButton);
    barsAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, ParamIds::seqBars, barsCombo);
    divAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (apvts, ParamIds::seqDiv, divCombo);
    smoothingAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, ParamIds::smoothing, smoothingDial);

    // The text follows the toggle state that the attachment has just loaded.
    modulatorOnButton.setButtonText (modulatorOnButton.getToggleState() ? "On" : "Off");
}

void BlendComponent::followMod2Target()
{
    auto* target = apvts.getParameter (ParamIds::mod2Target);
    jassert (target != nullptr);

    // The index it has now is not news; only later changes are.
    lastTargetIndex = juce::roundToInt (target->convertFrom0to1 (target->getValue()));
    // No initial update is sent, so the callback runs only on later changes, and a change that
    // keeps the same index is ignored.
    mod2TargetFollower = std::make_unique<juce::ParameterAttachment> (
        *target,
        [this] (float newValue)
        {
            const int index = juce::roundToInt (newValue);
            if (index == lastTargetIndex)
                return;
            lastTargetIndex = index;
            targetChanged();
        },
        nullptr);
}

void BlendComponent::targetChanged()
{
    // The notice depends on both the current mode and the new target.
    showNotice (PanelRules::mod2TargetNotice (modeCombo.getSelectedItemIndex(), lastTargetIndex), noticeTicksForValue);
}

void BlendComponent::reloadStepValues()
{
    // Copies sequencer 0's steps into the grid, then repaints it once.
    for (int step = 0; step < StepSequencerComponent::numSteps; ++step)
        stepGrid.setStepValue (step, processor->getStepValue (0, step));
    stepGrid.repaint();
}

void BlendComponent::setMeterLevels (float audio1, float audio2, float output)
{
    audio1Meter.update (audio1);
    audio2Meter.update (audio2);
    outputMeter.update (output);
}

void BlendComponent::setSequencerPosition (double phase)
{
    // The playhead moves even while Morph is held; only the dial stops following.
    stepGrid.setPlayheadPosition (phase);

    // While the user holds Morph, the dial is theirs.
    if (morphDragging)
        return;

    // followedMorphValue returns nothing when the dial should stay put. It weighs the grid's steps
    // at this phase with the smoothing, the processor's resume weight and the value left by the
    // last drag.
    const auto shown = PanelRules::followedMorphValue (gridSteps(), phase, smoothingDial.getValue(),
                                                       processor->seqResumeWeight.load(), lastMorphValue);
    // Only the dial moves: no handler runs and "morph" and the levels keep their values.
    if (shown)
        morphDial.setValue (*shown, juce::dontSendNotification);
}

//==============================================================================
void BlendComponent::morphChanged()
{
    // Each level dial is set synchronously, so its attachment passes the value to its parameter.
    // The dials' own notices stay quiet unless the mouse is on them.
    const auto levels = PanelRules::mixLevelsForMorph (morphDial.getValue());
    fxLevelDial.setValue (levels.fxLevel, juce::sendNotificationSync);
    sig1LevelDial.setValue (levels.signal1, juce::sendNotificationSync);
    sig2LevelDial.setValue (levels.signal2, juce::sendNotificationSync);

    if (morphDial.isMouseOverOrDragging (true))
        showNotice (composeInfoText (PanelRules::morphValueText (morphDial.getValue()), ParamIds::morph),
                    noticeTicksForValue);
}

void BlendComponent::morphDragStarted()
{
    morphDragging = true;
    // Tells the processor that the user holds Morph; setSequencerPosition stops moving the dial in
    // the meantime.
    processor->morphDragActive.store (true);
}

void BlendComponent::morphDragEnded()
{
    morphDragging = false;
    // The value the user let go at is what followedMorphValue starts from.
    lastMorphValue = morphDial.getValue();
    processor->morphDragActive.store (false);
}

void BlendComponent::updateDialVisibility()
{
    // While settings are shown, blend dials stay hidden; setSectionControlsVisible calls this
    // again when the cards return.
    if (! settingsShown)
    {
        const int algorithm = currentAlgorithm();
        const int variant = currentVariant();

        for (const auto& row : dialRows)
        {
            if (row.section != DialSection::blend)
                continue;

            bool inMode = false;
            // A blend dial shows when any of the mode's dialsPerSet slots names its parameter id.
            for (int slot = 0; slot < dialsPerSet; ++slot)
            {
                const auto dialSlot = findDialSlot (algorithm, variant, slot);
                inMode = inMode || (dialSlot.paramId != nullptr && std::strcmp (dialSlot.paramId, row.parameterId) == 0);
            }

            (this->*row.dial).setVisible (inMode);
            (this->*row.label).setVisible (inMode);
        }

        // The filter-bank vocoders have ten resolutions. Re-ranging notifies nobody: the dial
        // shows its value clamped while the parameter keeps its own until either moves.
        const double resolutionMaximum = (algorithm == 2 || algorithm == 3) ? 10.0 : 12.0;
        if (resolutionDial.getMaximum() != resolutionMaximum)
            resolutionDial.setRange (0.0, resolutionMaximum, 1.0);
    }

    // Updated even while settings are shown, since the button sits in the header.
    directionButton.setVisible (! modeHidesDirection());

    // Re-laid out because blendCellFor moves some dials with the mode.
    if (! settingsShown)
        resized();
}

//==============================================================================
void BlendComponent::setSettingsShown (bool shouldShow)
{
    // Nothing changes when asked for the state it already has.
    if (shouldShow == settingsShown)
        return;

    settingsShown = shouldShow;
    setSectionControlsVisible (! shouldShow);
    settingsView->setVisible (shouldShow);
    // paint skips the section cards while settings are shown.
    repaint();
}

void BlendComponent::setSectionControlsVisible (bool shouldBeVisible)
{
    for (juce::Component* control : std::initializer_list<juce::Component*> {
             &audio1Meter, &audio2Meter, &outputMeter, &audio1MeterLabel, &audio2MeterLabel, &outputMeterLabel,
             &modulatorOnButton, &shiftLeftButton, &clearStepsButton, &shiftRightButton, &modulatorRandomButton,
             &stepGrid, &barsLabel, &barsCombo, &divLabel, &divCombo, &lengthLabel })
        control->setVisible (shouldBeVisible);

    for (const auto& row : dialRows)
    {
        if (row.section == DialSection::blend)
        {
            // Blend dials are only hidden here; when the cards come back, updateDialVisibility
            // decides which of them show.
            if (! shouldBeVisible)
            {
                (this->*row.dial).setVisible (false);
                (this->*row.label).setVisible (false);
            }
            continue;
        }

        (this->*row.dial).setVisible (shouldBeVisible);
        (this->*row.label).setVisible (shouldBeVisible);
    }

    // The header controls and the information line are left alone in both directions.
    if (shouldBeVisible)
        updateDialVisibility();
}

//==============================================================================
void BlendComponent::showNotice (const juce::String& text, int ticks)
{
    putUpText (text, false);
    noticeTicks = ticks;

    // One tick or more starts the countdown; zero stops the timer, so the text stays until the
    // next notice or warning replaces it.
    if (ticks >= 1)
        startTimerHz (timerHz);
    else
        stopTimer();
}

void BlendComponent::setWarningText (const juce::String& text)
{
    warningText = text;

    // A running notice keeps the line; the warning follows when it ends.
    if (noticeTicks < 1)
        putUpStandingText();
}

void BlendComponent::timerCallback()
{
    // A tick that arrives with no notice running just stops the timer.
    if (noticeTicks <= 0)
    {
        stopTimer();
        return;
    }

    if (--noticeTicks != 0)
        return;

    // Once the count reaches zero, the warning returns if there is one, otherwise the line is
    // cleared.
    putUpStandingText();
    stopTimer();
}

void BlendComponent::putUpStandingText()
{
    if (warningText.isNotEmpty())
        putUpText (warningText, true);
    else
        putUpText ({}, false);
}

void BlendComponent::putUpText (const juce::String& text, bool isWarning)
{
    infoShowsWarning = isWarning;
    // The colour is set together with the text, so a warning is always drawn in red and a notice
    // in the palette's text colour.
    infoLabel.setColour (juce::Label::textColourId, infoTextColour());
    infoLabel.setText (text, juce::dontSendNotification);
}

juce::Colour BlendComponent::infoTextColour() const
{
    return infoShowsWarning ? warningColour : currentPalette.load()->mainText;
}

juce::String BlendComponent::findHelpText (const char* parameterId)
{
    if (parameterId == nullptr)
        return {};

    // A linear search by id content; a null or unlisted id gives an empty string.
    for (const auto& row : paramHelpTexts)
        if (std::strcmp (row.parameterId, parameterId) == 0)
            return row.text;

    return {};
}

juce::String BlendComponent::composeInfoText (const juce::String& valueText, const char* parameterId)
{
    const auto help = findHelpText (parameterId);
    // For Heat at 40 this gives "Heat: 40%. Adds warmth and saturation to the blended signal.";
    // with no help text, the value text alone.
    return help.isEmpty() ? valueText : valueText + ". " + help;
}

//==============================================================================
void BlendComponent::applyTheme()
{
    // The palette is read through an atomic pointer, which may be swapped from elsewhere.
    const auto& p = *currentPalette.load();

    // Both combo look-and-feels get the same colours, including those of their pop-up menus.
    for (juce::LookAndFeel* combo : { static_cast<juce::LookAndFeel*> (&noArrowComboLookAndFeel),
                                      static_cast<juce::LookAndFeel*> (&roundedComboLookAndFeel) })
    {
        combo->setColour (juce::ComboBox::textColourId, p.mainText);
        combo->setColour (juce::ComboBox::backgroundColourId, p.controlFill);
        combo->setColour (juce::ComboBox::outlineColourId, p.controlOutline);
        combo->setColour (juce::PopupMenu::backgroundColourId, p.panelFill);
        combo->setColour (juce::PopupMenu::textColourId, p.mainText);
        combo->setColour (juce::PopupMenu::headerTextColourId, p.headingText);
        combo->setColour (juce::PopupMenu::highlightedBackgroundColourId, p.accent);
        // The highlighted item's text takes a colour that contrasts with the accent.
        combo->setColour (juce::PopupMenu::highlightedTextColourId, p.accent.contrasting (0.8f));
    }

    // The mode combo's arrow sits on the control fill, which is white in the light theme.
    roundedComboLookAndFeel.setColour (juce::ComboBox::arrowColourId, p.isDark ? juce::Colours::white : p.mainText);

    // On and off share one colour, so the arrows never look latched.
    arrowButtonLookAndFeel.setColour (juce::TextButton::textColourOffId, p.mainText);
    arrowButtonLookAndFeel.setColour (juce::TextButton::textColourOnId, p.mainText);
    arrowButtonLookAndFeel.setColour (juce::TextButton::buttonColourId, p.controlFill);
    arrowButtonLookAndFeel.setColour (juce::TextButton::buttonOnColourId, p.controlFill);

    gearButtonLookAndFeel.setColour (juce::TextButton::textColourOffId, p.mainText);
    gearButtonLookAndFeel.setColour (juce::TextButton::buttonColourId, p.controlFill);
    gearButtonLookAndFeel.setColour (juce::TextButton::buttonOnColourId, p.controlFill);

    // A menu open while a host restores the theme takes the new colours at once.
    repaintWindowsDrawnWith ({ &noArrowComboLookAndFeel, &roundedComboLookAndFeel });

    // The information line's colour is set on the label itself: the text up now takes the new
    // palette's colour, the warning keeps its red.
    infoLabel.setColour (juce::Label::textColourId, infoTextColour());

    if (settingsView != nullptr)
        settingsView->applyTheme();

    // Lets this component and its children react to the changed colours.
    sendLookAndFeelChange();
    repaint();
}

//==============================================================================
void BlendComponent::paint (juce::Graphics& g)
{
    // The window background first, then untitled cards for the header and the information line
    // around the sections.
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));

    const auto& palette = *currentPalette.load();

    drawSection (g, headerBounds, {}, 3, palette);

    // The settings view covers the area of these cards while it is shown.
    if (! settingsShown)
    {
        drawSection (g, blendBounds, "BLEND", 3, palette);
        drawSection (g, levelsBounds, "LEVELS", 3, palette);
        drawSection (g, toneBounds, "TONE", 3, palette);
        drawSection (g, mixBounds, "MIX", 3, palette);
        drawSection (g, modulatorBounds, "MODULATOR", 11, palette);
    }

    drawSection (g, infoBounds, {}, 3, palette);
}

void BlendComponent::drawSection (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                                  int titleOffset, const ThemePalette& palette) const
{
    // Forwards to the shared card drawing with this panel's palette.
    drawTitledCard (g, palette, area, title, titleOffset);
}

int BlendComponent::blendCellFor (const DialRow& row) const
{
    // Three dials move with the operator or algorithm so that each mode's dials sit in order.
    if (row.dial == &BlendComponent::mathTiltDial)
        return currentVariant() == 1 ? 0 : 1;
    if (row.dial == &BlendComponent::mathDriveDial)
        return currentVariant() == 1 ? 1 : 2;
    if (row.dial == &BlendComponent::hfEmphasisDial)
        return currentAlgorithm() == 2 ? 4 : 3;
    return row.cell;
}

void BlendComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    // Centres the 674 px column: at a width of 800, (800 − 28 − 674) / 2 = 49, so x0 = 63. Below
    // 702 px, x0 stays at the 14 px margin and the column runs past the right edge.
    const int x0 = outerMargin + juce::jmax (0, (juce::jmax (0, width - 2 * outerMargin) - columnWidth) / 2);

    // A short panel keeps the full box heights; only the rows' advance is cut to the budget.
    int y = outerMargin;
    int budget = juce::jmax (0, height - 2 * outerMargin);
    // Hands out a row's top and advances y by its height, or by whatever budget is left. The
    // nominal rows and gaps total 544 px, so 572 px of panel fit them exactly; at 400 px the
    // budget runs out in the modulator row and the information card overlaps its bottom.
    const auto takeRow = [&] (int nominalHeight)
    {
        const int top = y;
        const int advance = juce::jmin (budget, nominalHeight);
        y += advance;
        budget -= advance;
        return top;
    };
    const auto skipGap = [&] { takeRow (rowGap); };

    headerBounds = { x0, takeRow (48), columnWidth, 48 };
    skipGap();
    const int blendRowY = takeRow (117);
    blendBounds = { x0, blendRowY, 466, 117 };
    levelsBounds = { x0 + 478, blendRowY, 196, 117 };
    skipGap();
    const int toneRowY = takeRow (117);
    toneBounds = { x0, toneRowY, 286, 117 };
    mixBounds = { x0 + 298, toneRowY, 376, 117 };
    skipGap();
    modulatorBounds = { x0, takeRow (200), columnWidth, 200 };
    skipGap();
    infoBounds = { x0, takeRow (30), columnWidth, 30 };

    // Header row.
    const int hx = headerBounds.getX() + 12;
    const int hy = headerBounds.getY() + 12;
    previousModeButton.setBounds (hx, hy, 24, 24);
    modeCombo.setBounds (hx + 26, hy, 220, 24);
    nextModeButton.setBounds (hx + 248, hy, 24, 24);
    directionButton.setBounds (hx + 278, hy, 70, 24);
    randomizeButton.setBounds (hx + 476, hy, 90, 24);
    randomizeAllButton.setBounds (hx + 570, hy, 50, 24);
    gearButton.setBounds (hx + 626, hy, 24, 24);

    // Dial cells: the dial over its label.
    const auto placeInCell = [] (juce::Slider& dial, juce::Label& label, int cellX, int boxY)
    {
        // The 75 px dial is centred in the 90 px cell (7 px on either side of 75, with 8 to
        // spare), and its label sits under it.
        dial.setBounds (cellX + 7, boxY + 20, 75, 75);
        label.setBounds (cellX, boxY + 95, dialCellWidth, 16);
    };
    // Three cells of 90 px in the 286 px tone card leave 16 px, giving an 8 px inset; the mix
    // card's four cells in 376 px leave the same.
    const int toneX = toneBounds.getX() + (toneBounds.getWidth() - 3 * dialCellWidth) / 2;
    const int mixX = mixBounds.getX() + (mixBounds.getWidth() - 4 * dialCellWidth) / 2;

    const auto& levels = levelsBounds;
    for (const auto& row : dialRows)
    {
        auto& dial = this->*row.dial;
        auto& label = this->*row.label;

        switch (row.section)
        {
            case DialSection::blend:
                // The blend cell is chosen by blendCellFor, so the three dials that move with the
                // mode land beside the others.
                placeInCell (dial, label, blendBounds.getX() + 8 + dialCellWidth * blendCellFor (row), blendBounds.getY());
                break;
            case DialSection::tone:
                placeInCell (dial, label, toneX + dialCellWidth * row.cell, toneBounds.getY());
                break;
            case DialSection::mix:
                placeInCell (dial, label, mixX + dialCellWidth * row.cell, mixBounds.getY());
                break;
            case DialSection::levels: // Vol over Clip, 55 px apart, at the box's right edge
                dial.setBounds (levels.getRight() - 66, levels.getY() + 8 + 55 * row.cell, 36, 36);
                label.setBounds (levels.getRight() - 80, levels.getY() + 44 + 55 * row.cell, 64, 12);
                break;
            // The only modulator row, the smoothing dial, is placed with the rest of the MODULATOR
            // card below.
            case DialSection::modulator:
                break;
        }
    }

    // LEVELS meters.
    audio1Meter.setBounds (levels.getX() + 16, levels.getY() + 20, 18, 75);
    audio2Meter.setBounds (levels.getX() + 46, levels.getY() + 20, 18, 75);
    outputMeter.setBounds (levels.getX() + 88, levels.getY() + 20, 18, 75);
    audio1MeterLabel.setBounds (levels.getX() + 6, levels.getY() + 95, 38, 16);
    audio2MeterLabel.setBounds (levels.getX() + 36, levels.getY() + 95, 38, 16);
    outputMeterLabel.setBounds (levels.getX() + 78, levels.getY() + 95, 38, 16);

    // MODULATOR.
    const auto& m = modulatorBounds;
    // The right edge of the full-width column, which the right-aligned modulator controls are
    // measured from.
    const int mRight = m.getX() + columnWidth;
    modulatorOnButton.setBounds (m.getX() + 110, m.getY() + 8, 50, 22);
    shiftLeftButton.setBounds (m.getX() + 178, m.getY() + 8, 26, 22);
    clearStepsButton.setBounds (m.getX() + 206, m.getY() + 8, 56, 22);
    shiftRightButton.setBounds (m.getX() + 264, m.getY() + 8, 26, 22);
    modulatorRandomButton.setBounds (mRight - 100, m.getY() + 8, 90, 22);
    // Spans the card less 10 px on each side: 654 px at the nominal width.
    stepGrid.setBounds (m.getX() + 10, m.getY() + 46, m.getWidth() - 20, 90);
    lengthLabel.setBounds (m.getX() + 10, m.getY() + 158, 52, 22);
    barsLabel.setBounds (m.getX() + 66, m.getY() + 158, 40, 22);
    barsCombo.setBounds (m.getX() + 106, m.getY() + 158, 50, 22);
    divLabel.setBounds (m.getX() + 160, m.getY() + 158, 40, 22);
    divCombo.setBounds (m.getX() + 200, m.getY() + 158, 50, 22);
    smoothingDial.setBounds (mRight - 40, m.getY() + 154, 30, 30);
    smoothingLabel.setBounds (mRight - 112, m.getY() + 158, 70, 22);
    barsLabel.setJustificationType (juce::Justification::centredLeft);
    divLabel.setJustificationType (juce::Justification::centredLeft);
    smoothingLabel.setJustificationType (juce::Justification::centredRight);

    if (settingsView != nullptr)
    {
        // Covers the blend, levels, tone, mix and modulator cards: 450 px from the top of the
        // blend row to the bottom of the modulator card at nominal heights.
        settingsView->setBounds (x0, blendBounds.getY(), columnWidth, modulatorBounds.getBottom() - blendBounds.getY());
        settingsView->setCardLayout (blendBounds.getHeight());
    }

    // 650 px fits inside the 674 px card with 12 px insets on each side.
    infoLabel.setBounds (infoBounds.getX() + 12, infoBounds.getY() + 5, 650, 20);
}
