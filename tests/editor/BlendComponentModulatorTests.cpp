// The blend panel's MODULATOR section and the Morph dial at work: step edits with the
// desktop's mouse, shift and clear, the length and switch notices, the modulator's
// randomiser, Morph driving the three levels and following the sequencer, and the second
// sequencer's target notice.

#include "EditorFixtures.h"

#include "editor/PanelRules.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using editortest::centreOf;

// The alpha a dimmed control or label takes: the step controls when the modulator is off, and the
// three level dials with their labels when it is on.
constexpr float kDimmed = 0.35f;
// A component keeps its alpha in eight bits.
constexpr float kAlphaIn8Bits = 1.0f / 255.0f;

// Where in a step's cell the pointer sets this value (+1 at the top edge, -1 at the bottom).
juce::Point<float> pointForValue (const StepSequencerComponent& grid, int step, float value)
{
    // The cell's vertical middle is value 0, and half the cell's height is one unit: in a 40-pixel
    // cell, 0.5 lands at y + 20 - 10, ten pixels above the middle.
    const auto cell = grid.getStepBounds (step);
    const float half = cell.getHeight() * 0.5f;
    return { cell.getCentreX(), cell.getY() + half - value * half };
}

// Reads the 16 values the grid shows, in step order, so that a whole sequence can be compared in
// one expectation.
std::array<float, 16> gridValues (const BlendComponent::TestAccess& access)
{
    std::array<float, 16> values {};
    for (int step = 0; step < 16; ++step)
        values[(size_t) step] = access.stepGrid().getStepValue (step);
    return values;
}

// Reads the 16 step values held under sequencer index 0, the set the grid's edits are compared
// against.
std::array<float, 16> processorValues (const ZantoriaAudioProcessor& processor)
{
    std::array<float, 16> values {};
    for (int step = 0; step < 16; ++step)
        values[(size_t) step] = processor.getStepValue (0, step);
    return values;
}
} // namespace

// A click in a step's cell writes the value under the pointer to the processor and announces it,
// with a line saying what that value does to the blend.
TEST_F (BlendPanel, StepEditsWithThePointerReachTheProcessorAndTheLine)
{
    // The modulator is switched on first, because a switched-off grid is disabled and ignores
    // clicks, as the end of the test checks.
    setRaw (ParamIds::seqEnabled, 1.0f);
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    auto& grid = access.stepGrid();

    // Step index 2 is announced as "Step 3", so the notice counts steps from 1.
    mouse.click (grid, pointForValue (grid, 2, 0.5f));
    EXPECT_FLOAT_EQ (processor.getStepValue (0, 2), 0.5f);
    EXPECT_EQ (access.infoText(), "Step 3: +0.50. Blend leaning to Audio 2.");
    // A notice of 60 ticks; the panel's timer may have counted one off while the click was delivered.
    EXPECT_GE (access.noticeTicks(), 58);

    // Below the cell, in the number row: the bottom of the range.
    const auto cell15 = grid.getStepBounds (15);
    // The expected -1 shows that a point below the cell's bottom edge sets the lowest value rather
    // than being ignored.
    mouse.click (grid, { cell15.getCentreX(), cell15.getBottom() + 6.0f });
    EXPECT_FLOAT_EQ (processor.getStepValue (0, 15), -1.0f);
    EXPECT_EQ (access.infoText(), "Step 16: -1.00. Audio 1 only, blend silent.");

    // A small positive value such as +0.05 still reads as full blend.
    mouse.click (grid, pointForValue (grid, 0, 0.05f));
    EXPECT_EQ (access.infoText(), "Step 1: +0.05. Full blend, no dry Audio 1 or 2.");

    // Switched off, the dimmed grid takes no edits.
    setRaw (ParamIds::seqEnabled, 0.0f);
    // Setting the parameter alone disables the grid, with no click on the switch.
    EXPECT_FALSE (grid.isEnabled());
    mouse.click (grid, pointForValue (grid, 5, 1.0f));
    // Both the processor and the grid keep 0 for step 6, so the click reached neither.
    EXPECT_EQ (processor.getStepValue (0, 5), 0.0f);
    EXPECT_EQ (grid.getStepValue (5), 0.0f);
    // The switch-off notice is still showing, so the ignored click raised no step notice.
    EXPECT_EQ (access.infoText(), "Modulator: Off. Sequencer bypassed. Morph dial is controlled manually.");
}

// Both shift buttons rotate all 16 values by one slot with wrap-around, and clear zeroes them; the
// processor's copy must match the grid after each.
TEST_F (BlendPanel, ShiftAndClearMoveTheStepsInTheGridAndTheProcessorAlike)
{
    setRaw (ParamIds::seqEnabled, 1.0f);
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;

    std::array<float, 16> start {};
    for (int step = 0; step < 16; ++step)
    {
        // Distinct values from 0.05 to 0.8 make every position traceable after a shift.
        start[(size_t) step] = (float) (step + 1) / 20.0f;
        processor.setStepValue (0, step, start[(size_t) step]);
    }
    // Values set directly on the processor reach the grid only after this reload, which the
    // assertion confirms before any shift.
    panel.reloadStepValues();
    ASSERT_EQ (gridValues (access), start);

    // "<": the second value first, the first value last.
    mouse.clickCentre (access.shiftLeftButton());
    EXPECT_EQ (gridValues (access)[0], start[1]);
    EXPECT_EQ (gridValues (access)[15], start[0]);
    EXPECT_EQ (processorValues (processor), gridValues (access));
    EXPECT_EQ (access.infoText(), "Steps shifted left. Each step's value moves one slot left, wrapping around at the start.");

    // ">" twice: the last value first.
    mouse.clickCentre (access.shiftRightButton());
    // One right shift exactly undoes the left shift.
    EXPECT_EQ (gridValues (access), start);
    // The second shift goes through the click handler directly, without the mouse.
    access.shiftRightButton().onClick();
    EXPECT_EQ (gridValues (access)[0], start[15]);
    EXPECT_EQ (gridValues (access)[1], start[0]);
    EXPECT_EQ (processorValues (processor), gridValues (access));
    EXPECT_EQ (access.infoText(), "Steps shifted right. Each step's value moves one slot right, wrapping around at the end.");

    const juce::String cleared ("Steps cleared. All 16 step values reset to 0. Morph sits at its centre value while the sequencer plays.");
    mouse.clickCentre (access.clearStepsButton());
    // A value-initialised array is all zeros, the state clear must leave in both places.
    EXPECT_EQ (gridValues (access), (std::array<float, 16> {}));
    EXPECT_EQ (processorValues (processor), (std::array<float, 16> {}));
    EXPECT_EQ (access.infoText(), cleared);

    // Clearing cleared steps still says so.
    panel.showNotice ({}, 0);
    // The notice was blanked first, so its return shows that clearing steps already at zero is
    // announced again.
    access.clearStepsButton().onClick();
    EXPECT_EQ (access.infoText(), cleared);
}

TEST_F (BlendPanel, BarsAndDivSayTheCycleLengthFromEitherSide)
{
    // Each case sets both choice indices and expects the cycle length as the notice.
    struct Case { int barsIndex, divIndex; const char* text; };
    // Bars items 1 2 3 4 5 6 8 12 16, Div items 1 to 8.
    const Case cases[] = {
        { 3, 0, "Length: 4 bars" },
        { 1, 1, "Length: 1 bar" },
        { 0, 1, "Length: 1/2 bars" },
        { 7, 7, "Length: 12/8 bars" },
        { 8, 7, "Length: 2 bars" },
    };
    // Bars index 3 is item 4 and Div index 0 is item 1, giving "4 bars"; indices 7 and 7 give 12
    // over 8, left as a fraction, while 16 over 8 reduces to "2 bars".
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        setRaw (ParamIds::seqBars, (float) c.barsIndex);
        setRaw (ParamIds::seqDiv, (float) c.divIndex);
        EXPECT_EQ (access.infoText(), c.text);
        // Here the notice count is expected at exactly 60, unlike the clicked cases, which allow
        // 58.
        EXPECT_EQ (access.noticeTicks(), 60);
    }

    // A choice in the combo writes its parameter.
    setRaw (ParamIds::seqEnabled, 1.0f);
    // Div is still at index 7 from the last case, so Bars item 3 gives 3/8.
    access.barsCombo().setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (raw (ParamIds::seqBars), 2.0f);
    EXPECT_EQ (access.infoText(), "Length: 3/8 bars");
}

TEST_F (BlendPanel, TheSwitchDimsTheStepControlsOrTheLevels)
{
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    auto& onButton = access.modulatorOnButton();

    const juce::Component* stepControls[] = { &access.stepGrid(), &access.shiftLeftButton(), &access.clearStepsButton(),
                                              &access.shiftRightButton(), &access.dial (ParamIds::smoothing),
                                              &access.barsCombo(), &access.divCombo() };
    const juce::Component* stepLabels[] = { &access.dialLabel (ParamIds::smoothing), &access.barsLabel(),
                                            &access.divLabel(), &access.lengthLabel() };
    const juce::Component* levels[] = { &access.dial (ParamIds::fxLevel), &access.dial (ParamIds::sig1Level),
                                        &access.dial (ParamIds::sig2Level), &access.dialLabel (ParamIds::fxLevel),
                                        &access.dialLabel (ParamIds::sig1Level), &access.dialLabel (ParamIds::sig2Level) };
    const juce::Component* neverDimmed[] = { &access.dial (ParamIds::morph), &access.dialLabel (ParamIds::morph), &onButton,
                                             &access.modulatorRandomButton() };

    // Checks the whole dimming pattern for either switch position; the level dials stay enabled
    // even while dimmed, so they can still be turned.
    const auto expectState = [&] (bool on)
    {
        EXPECT_EQ (onButton.getToggleState(), on);
        EXPECT_EQ (onButton.getButtonText(), on ? "On" : "Off");
        EXPECT_EQ (raw (ParamIds::seqEnabled), on ? 1.0f : 0.0f);
        for (auto* control : stepControls)
        {
            EXPECT_EQ (control->isEnabled(), on);
            EXPECT_NEAR (control->getAlpha(), on ? 1.0f : kDimmed, kAlphaIn8Bits);
        }
        for (auto* label : stepLabels)
            EXPECT_NEAR (label->getAlpha(), on ? 1.0f : kDimmed, kAlphaIn8Bits);
        for (auto* level : levels)
        {
            EXPECT_TRUE (level->isEnabled());
            EXPECT_NEAR (level->getAlpha(), on ? kDimmed : 1.0f, kAlphaIn8Bits);
        }
        for (auto* control : neverDimmed)
            EXPECT_EQ (control->getAlpha(), 1.0f);
    };

    // Built off; no notice for the state it was built in.
    EXPECT_FALSE (onButton.getToggleState());
    // A panel built with the modulator off shows "Off" from the start.
    EXPECT_EQ (onButton.getButtonText(), "Off");

    // One click turns the modulator on, which expectState checks together with the parameter at 1.
    mouse.clickCentre (onButton);
    expectState (true);
    EXPECT_EQ (access.infoText(), "Modulator: On. Sequencer drives the Morph dial through the 16 step values.");

    // Setting the parameter directly flips the switch back and dims the step controls again, with
    // no click on the panel.
    setRaw (ParamIds::seqEnabled, 0.0f);
    expectState (false);
    EXPECT_EQ (access.infoText(), "Modulator: Off. Sequencer bypassed. Morph dial is controlled manually.");

    // A panel built on a running modulator starts dimmed the other way.
    setRaw (ParamIds::seqEnabled, 1.0f);
    // A second panel on the same processor takes the running state at construction, with the
    // levels already dimmed.
    BlendComponent runningPanel (&processor);
    BlendComponent::TestAccess running { runningPanel };
    EXPECT_EQ (running.modulatorOnButton().getButtonText(), "On");
    EXPECT_TRUE (running.stepGrid().isEnabled());
    EXPECT_NEAR (running.dial (ParamIds::fxLevel).getAlpha(), kDimmed, kAlphaIn8Bits);
}

TEST_F (BlendPanel, ModulatorRandomizeSwitchesItOnWithNewStepsThenLengthAndSmoothing)
{
    juce::Random seeded (4242), replay (4242);
    access.useRandom (seeded);
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    // A known starting smoothing, so that the value read back afterwards comes from the
    // randomiser's draw.
    setRaw (ParamIds::smoothing, 37.0f);

    mouse.clickCentre (access.modulatorRandomButton());

    EXPECT_EQ (raw (ParamIds::seqEnabled), 1.0f);
    EXPECT_EQ (access.modulatorOnButton().getButtonText(), "On");
    EXPECT_TRUE (access.stepGrid().isEnabled());
    EXPECT_EQ (access.infoText(), "Modulator randomized. All 16 step values, length, and smoothing set to new random values.");

    // The steps come first from the generator, then the length and the smoothing.
    const auto steps = PanelRules::drawRandomSteps (replay);
    // The grid and the processor must both hold the steps replayed from the same seed.
    EXPECT_EQ (gridValues (access), steps.values);
    EXPECT_EQ (processorValues (processor), steps.values);

    // The bars and divider choice texts are passed in so that the draw picks indices into those
    // lists.
    const auto length = PanelRules::drawLengthAndSmoothing (replay, choiceTexts (ChoiceList::bars),
                                                            choiceTexts (ChoiceList::dividers));
    EXPECT_EQ (raw (ParamIds::seqBars), (float) length.barsIndex);
    EXPECT_EQ (raw (ParamIds::seqDiv), (float) length.divIndex);
    // The dial's step of 1 makes the smoothing a whole number.
    EXPECT_EQ (raw (ParamIds::smoothing), std::round ((float) length.smoothing));
}

// Morph maps in two straight lines: below 50 the blend is 2m and Audio 1 is 100 - 2m, above 50 the
// blend is 200 - 2m and Audio 2 is 2m - 100, so 25 gives 50 and 50.
TEST_F (BlendPanel, MorphSetsTheThreeLevels)
{
    struct Case { float morph, fxLevel, signal1, signal2; };
    const Case cases[] = {
        { 0.0f, 0.0f, 100.0f, 0.0f },
        { 25.0f, 50.0f, 50.0f, 0.0f },
        { 50.0f, 100.0f, 0.0f, 0.0f },
        { 75.0f, 50.0f, 0.0f, 50.0f },
        { 100.0f, 0.0f, 0.0f, 100.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.morph);
        setRaw (ParamIds::morph, c.morph);
        EXPECT_EQ (raw (ParamIds::fxLevel), c.fxLevel);
        EXPECT_EQ (raw (ParamIds::sig1Level), c.signal1);
        EXPECT_EQ (raw (ParamIds::sig2Level), c.signal2);
    }
}

TEST_F (BlendPanel, DraggingMorphHoldsOffTheSequencerAndSpeaksForMorphOnly)
{
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    auto& morph = access.dial (ParamIds::morph);
    const auto from = centreOf (morph);
    const auto to = from.translated (0.0f, -24.0f);

    // Pressing alone marks the drag, both in the panel and in the processor's atomic flag.
    mouse.press (morph, from);
    EXPECT_TRUE (access.morphDragging());
    EXPECT_TRUE (processor.morphDragActive.load());

    mouse.moveTo (morph, to);
    const double dragged = morph.getValue();
    EXPECT_GT (dragged, 50.0);
    EXPECT_EQ (raw (ParamIds::morph), (float) dragged);
    // Above the middle the blend gives way to Audio 2.
    EXPECT_EQ (raw (ParamIds::fxLevel), (float) (200.0 - 2.0 * dragged));
    EXPECT_EQ (raw (ParamIds::sig2Level), (float) (2.0 * dragged - 100.0));
    // The notice gives the value truncated to a whole percent, then the dial's help text.
    EXPECT_EQ (access.infoText(), "Morph: " + juce::String ((int) dragged) + "%. " + BlendComponent::findHelpText (ParamIds::morph));

    // The sequencer moves the playhead but not a dial in the user's hand.
    panel.setSequencerPosition (0.5);
    // Position 0.5 of the 16-step cycle is step 8.
    EXPECT_EQ (access.stepGrid().currentStep, 8);
    EXPECT_EQ (morph.getValue(), dragged);

    mouse.release (morph, to);
    EXPECT_FALSE (access.morphDragging());
    EXPECT_FALSE (processor.morphDragActive.load());
    // On release the last value is kept; the glide back to the sequencer starts from it, as the
    // test after next relies on.
    EXPECT_EQ (access.lastMorphValue(), dragged);
}

TEST_F (BlendPanel, TheMorphDialShowsTheSequencerWithoutWritingMorph)
{
    setRaw (ParamIds::seqEnabled, 1.0f);
    setRaw (ParamIds::smoothing, 0.0f);
    processor.setStepValue (0, 4, 0.5f);
    panel.reloadStepValues();
    auto& morph = access.dial (ParamIds::morph);
    // The sequencer moves only the dial; the Morph parameter and the levels keep the values that
    // Morph 50 gives.
    const auto expectUnwritten = [this]
    {
        EXPECT_EQ (raw (ParamIds::morph), 50.0f);
        EXPECT_EQ (raw (ParamIds::fxLevel), 100.0f);
        EXPECT_EQ (raw (ParamIds::sig1Level), 0.0f);
    };

    // Smoothing 0: step 4's value anywhere in its step; +0.5 is Morph 75.
    for (const double within : { 0.0, 0.3, 0.99 })
    {
        // (4 + within) / 16 puts the phase inside step 4, and with smoothing 0 the value +0.5 maps
        // to 50 + 0.5 × 50 = 75 throughout.
        panel.setSequencerPosition ((4.0 + within) / 16.0);
        EXPECT_EQ (access.stepGrid().currentStep, 4);
        EXPECT_DOUBLE_EQ (morph.getValue(), 75.0);
    }
    expectUnwritten();

    // Smoothing 100 halfway from -1 to +1: the middle.
    setRaw (ParamIds::smoothing, 100.0f);
    // With smoothing 100 and the playhead halfway through step 4, the value is the midpoint of
    // step 3's -1 and step 4's +1, which is 0, or Morph 50.
    processor.setStepValue (0, 3, -1.0f);
    processor.setStepValue (0, 4, 1.0f);
    panel.reloadStepValues();
    panel.setSequencerPosition (4.5 / 16.0);
    EXPECT_DOUBLE_EQ (morph.getValue(), 50.0);

    // No phase: the playhead goes, the dial stays.
    panel.setSequencerPosition (-1.0);
    // A negative position clears the playhead to -1 and leaves the dial where it was.
    EXPECT_EQ (access.stepGrid().currentStep, -1);
    EXPECT_DOUBLE_EQ (morph.getValue(), 50.0);
    expectUnwritten();
}

TEST_F (BlendPanel, AfterADragMorphGlidesBackToTheSequencerByTheResumeWeight)
{
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    auto& morph = access.dial (ParamIds::morph);
    // Dragging 24 pixels down in four moves lowers Morph below 50 and sets the released value.
    mouse.drag (morph, centreOf (morph), centreOf (morph).translated (0.0f, 24.0f), 4);
    const double released = morph.getValue();
    ASSERT_EQ (access.lastMorphValue(), released);
    ASSERT_LT (released, 50.0);

    // The sequencer stands at +0.6: Morph 80.
    setRaw (ParamIds::smoothing, 0.0f);
    // +0.6 maps to 50 + 0.6 × 50 = 80.
    processor.setStepValue (0, 2, 0.6f);
    panel.reloadStepValues();

    for (const float weight : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (weight);
        processor.seqResumeWeight.store (weight);
        panel.setSequencerPosition (2.5 / 16.0);
        // The dial lands at the released value plus weight times the distance to 80: a release at
        // 40 gives 40, 60 and 80 for weights 0, 0.5 and 1.
        EXPECT_NEAR (morph.getValue(), released + (80.0 - released) * weight, 1.0e-4);
    }
}

TEST_F (BlendPanel, ASecondSequencerTargetChangeIsNoticedOnTheMessageThread)
{
    // In this mode target index 4, shown as Dial 5, is one the mode does not use, which the notice
    // reports.
    selectMode ("FFT Vocoder");
    panel.showNotice ({}, 0);

    // Hosts automate it from their audio thread: nothing happens there.
    std::thread host ([this] { setRaw (ParamIds::mod2Target, 4.0f); });
    // The host thread has finished before the check, so the empty notice shows the change waits
    // for the message thread.
    host.join();
    EXPECT_EQ (access.infoText(), "");
    // Pumping the message loop delivers the queued change.
    EXPECT_TRUE (editortest::pumpUntil ([this] {
        return access.infoText()
            == "Mod 2 target: Dial 5 not used by this mode. Modulator does nothing until the mode changes or another target is picked.";
    }));

    // Set on the message thread, the notice appears at once with its full 60 ticks.
    setRaw (ParamIds::mod2Target, 0.0f);
    EXPECT_EQ (access.infoText(), "Mod 2 target: Dial 1: Resolution");
    EXPECT_EQ (access.noticeTicks(), 60);

    // The same target again is no news; nor is the target a panel is built on.
    panel.showNotice ({}, 0);
    // Repeating the current target leaves the blanked notice empty.
    setRaw (ParamIds::mod2Target, 0.0f);
    EXPECT_EQ (access.infoText(), "");
    setRaw (ParamIds::mod2Target, 2.0f);
    // A panel built after the target moved to 2 raises no target notice for the state it starts
    // in.
    BlendComponent another (&processor);
    EXPECT_FALSE (BlendComponent::TestAccess { another }.infoText().startsWith ("Mod 2"));
}

TEST_F (BlendPanel, MetersTakeTheirLevelsInOrder)
{
    // The three levels go to meters 0, 1 and 2 in argument order.
    panel.setMeterLevels (0.5f, 0.25f, 1.0f);
    EXPECT_EQ (access.meter (0).level, 0.5f);
    EXPECT_EQ (access.meter (1).level, 0.25f);
    EXPECT_EQ (access.meter (2).level, 1.0f);

    panel.setMeterLevels (0.0f, 0.0f, 0.0f);
    // Fed zero, meter 2 decays by a factor of 0.82 per call: from 1.0 to 0.82, then 0.82 × 0.82 =
    // 0.6724.
    EXPECT_FLOAT_EQ (access.meter (2).level, 0.82f);
    panel.setMeterLevels (0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (access.meter (2).level, 0.6724f);
}
