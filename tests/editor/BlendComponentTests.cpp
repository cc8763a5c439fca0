// The blend panel: its layout, the dials of each mode, the value texts shown while the
// pointer is on a dial, the information line and the settings view.

#include "EditorFixtures.h"

#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
using Rect = juce::Rectangle<int>;
using editortest::centreOf;
const juce::Colour warningRed (0xffff4040);
// A parameter default read back from JUCE's normalised 0..1 form keeps about a float's
// precision of the range.
constexpr double kNormalisedRoundTrip = 1.0e-6;
} // namespace

//==============================================================================
TEST_F (BlendPanel, LaysOutEveryBoxAndControlAtTheDesignSize)
{
    // At this size the boxes form a 674 px column from x 23. Each box's top is the one above's
    // bottom plus 8: the header ends at 14 + 48 = 62 and BLEND starts at 70. Side-by-side boxes
    // leave 12 px: BLEND ends at 489 and LEVELS starts at 501. The information box ends at 528 +
    // 30 = 558.
    EXPECT_EQ (access.headerBounds(), Rect (23, 14, 674, 48));
    EXPECT_EQ (access.blendBounds(), Rect (23, 70, 466, 117));
    EXPECT_EQ (access.levelsBounds(), Rect (501, 70, 196, 117));
    EXPECT_EQ (access.toneBounds(), Rect (23, 195, 286, 117));
    EXPECT_EQ (access.mixBounds(), Rect (321, 195, 376, 117));
    EXPECT_EQ (access.modulatorBounds(), Rect (23, 320, 674, 200));
    EXPECT_EQ (access.infoBounds(), Rect (23, 528, 674, 30));

    // The components are the panel's own children and getBounds is relative to the parent, so
    // every rectangle here is in panel coordinates, not relative to its box.
    const std::vector<std::pair<juce::Component*, Rect>> placed = {
        // Header row.
        { &access.previousModeButton(), { 35, 26, 24, 24 } },
        { &access.modeCombo(), { 61, 26, 220, 24 } },
        { &access.nextModeButton(), { 283, 26, 24, 24 } },
        { &access.directionButton(), { 313, 26, 70, 24 } },
        { &access.randomizeButton(), { 511, 26, 90, 24 } },
        { &access.randomizeAllButton(), { 605, 26, 50, 24 } },
        { &access.gearButton(), { 661, 26, 24, 24 } },
        // LEVELS.
        { &access.meter (0), { 517, 90, 18, 75 } },
        { &access.meter (1), { 547, 90, 18, 75 } },
        { &access.meter (2), { 589, 90, 18, 75 } },
        { &access.meterLabel (0), { 507, 165, 38, 16 } },
        { &access.meterLabel (1), { 537, 165, 38, 16 } },
        { &access.meterLabel (2), { 579, 165, 38, 16 } },
        { &access.dial (ParamIds::outputVolDb), { 631, 78, 36, 36 } },
        { &access.dialLabel (ParamIds::outputVolDb), { 617, 114, 64, 12 } },
        { &access.dial (ParamIds::clipCeilingDb), { 631, 133, 36, 36 } },
        { &access.dialLabel (ParamIds::clipCeilingDb), { 617, 169, 64, 12 } },
        // TONE and MIX cells, dial over label.
        { &access.dial (ParamIds::fxLowCut), { 38, 215, 75, 75 } },
        { &access.dialLabel (ParamIds::fxLowCut), { 31, 290, 90, 16 } },
        { &access.dial (ParamIds::heat), { 128, 215, 75, 75 } },
        { &access.dial (ParamIds::fxHiCut), { 218, 215, 75, 75 } },
        { &access.dial (ParamIds::fxLevel), { 336, 215, 75, 75 } },
        { &access.dial (ParamIds::sig1Level), { 426, 215, 75, 75 } },
        { &access.dial (ParamIds::sig2Level), { 516, 215, 75, 75 } },
        { &access.dial (ParamIds::morph), { 606, 215, 75, 75 } },
        { &access.dialLabel (ParamIds::morph), { 599, 290, 90, 16 } },
        // MODULATOR.
        { &access.modulatorOnButton(), { 133, 328, 50, 22 } },
        { &access.shiftLeftButton(), { 201, 328, 26, 22 } },
        { &access.clearStepsButton(), { 229, 328, 56, 22 } },
        { &access.shiftRightButton(), { 287, 328, 26, 22 } },
        { &access.modulatorRandomButton(), { 597, 328, 90, 22 } },
        { &access.stepGrid(), { 33, 366, 654, 90 } },
        { &access.lengthLabel(), { 33, 478, 52, 22 } },
        { &access.barsLabel(), { 89, 478, 40, 22 } },
        { &access.barsCombo(), { 129, 478, 50, 22 } },
        { &access.divLabel(), { 183, 478, 40, 22 } },
        { &access.divCombo(), { 223, 478, 50, 22 } },
        { &access.dial (ParamIds::smoothing), { 657, 474, 30, 30 } },
        { &access.dialLabel (ParamIds::smoothing), { 585, 478, 70, 22 } },
        // The settings view covers BLEND to MODULATOR; the information line sits in its box.
        { &access.settingsView(), { 23, 70, 674, 450 } },
        { &access.infoLabel(), { 35, 533, 650, 20 } },
    };
    // On failure the message names the component and prints its actual bounds, because the loop
    // alone gives no clue which entry failed.
    for (const auto& [component, bounds] : placed)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << component->getBounds().toString();

    // Only these labels' justifications are pinned. The Smoothing label is right-aligned, so its
    // text ends at x 655, just left of its dial at 657.
    EXPECT_EQ (access.barsLabel().getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (access.divLabel().getJustificationType(), juce::Justification::centredLeft);
    EXPECT_EQ (access.dialLabel (ParamIds::smoothing).getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (access.infoLabel().getJustificationType(), juce::Justification::centredLeft);
    for (int i = 0; i < 3; ++i)
    {
        // The braced StringArray is indexed by i, giving the captions in the same order as the
        // three meters placed above.
        EXPECT_EQ (access.meterLabel (i).getText(), (juce::StringArray { "A1", "A2", "Out" }[i]));
        EXPECT_EQ (access.meterLabel (i).getJustificationType(), juce::Justification::centred);
    }
}

// The cases expect the column's left edge to be half the spare width, truncated, but never less
// than 14. For example 1000 gives (1000 - 674) / 2 = 163, 703 gives 14 from 14.5, and 701 gives 14
// rather than 13. Tops keep their design values on a taller panel. On a shorter panel each top is
// pulled up to 14 px above the bottom edge, but never above 14, so a height of 300 gives 286 and
// 10 gives 14. Widths and heights never shrink.
TEST_F (BlendPanel, CentresTheColumnAndShortensRowsToTheHeight)
{
    // Box sizes are constant, so a case only needs the left edge and the tops of each row.
    struct Case { int width, height, x0, headerY, blendY, toneY, modulatorY, infoY; };
    const Case cases[] = {
        { 1000, 572, 163, 14, 70, 195, 320, 528 },
        { 701, 572, 14, 14, 70, 195, 320, 528 },
        { 703, 572, 14, 14, 70, 195, 320, 528 }, // the half pixel is dropped
        { 720, 700, 23, 14, 70, 195, 320, 528 },
        { 720, 300, 23, 14, 70, 195, 286, 286 },  // lower boxes overlap, full heights kept
        { 720, 28, 23, 14, 14, 14, 14, 14 },
        { 10, 10, 14, 14, 14, 14, 14, 14 },
    };

    // The same panel is resized case after case, so each layout must follow from the size alone,
    // not from the size before it.
    for (const auto& c : cases)
    {
        // SCOPED_TRACE tags any failure with the size being tested.
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        panel.setSize (c.width, c.height);
        EXPECT_EQ (access.headerBounds(), Rect (c.x0, c.headerY, 674, 48));
        EXPECT_EQ (access.blendBounds(), Rect (c.x0, c.blendY, 466, 117));
        // LEVELS sits 466 + 12 = 478 px right of the column edge, and MIX sits 286 + 12 = 298.
        EXPECT_EQ (access.levelsBounds(), Rect (c.x0 + 478, c.blendY, 196, 117));
        EXPECT_EQ (access.toneBounds(), Rect (c.x0, c.toneY, 286, 117));
        EXPECT_EQ (access.mixBounds(), Rect (c.x0 + 298, c.toneY, 376, 117));
        EXPECT_EQ (access.modulatorBounds(), Rect (c.x0, c.modulatorY, 674, 200));
        EXPECT_EQ (access.infoBounds(), Rect (c.x0, c.infoY, 674, 30));
        // The gear follows the column at 638 px from its edge, which gives x 661 when the edge is
        // at 23.
        EXPECT_EQ (access.gearButton().getX(), c.x0 + 638);
    }
}

//==============================================================================
TEST_F (BlendPanel, ShowsEachModesDialsInOrderAndTheDirectionButtonWhereItMatters)
{
    // Each case lists a mode's dials in cell order and whether the direction button is shown.
    struct Case { const char* mode; std::vector<const char*> dials; bool directionShown; };
    using namespace ParamIds;
    // Modes that share a dial set reuse these lists. tamedMath is math with mathTame added as a
    // fifth dial.
    const std::vector<const char*> vocoder { resolution, vocAttack, vocRelease, hfEmphasis };
    const std::vector<const char*> dynamics { scAttack, scRelease, scThreshold, scDepth };
    const std::vector<const char*> math { mathBalance, mathTilt, mathDrive, mathRectify };
    const std::vector<const char*> tamedMath { mathBalance, mathTilt, mathDrive, mathRectify, mathTame };
    // Direction visibility does not follow from the dial set. Divide and Sign Multiply use the
    // tamed dials and show the button, while XOR uses the same dials and hides it.
    const Case cases[] = {
        { "Classic Vocoder", vocoder, true },
        { "FFT Vocoder", vocoder, true },
        { "Distorted Vocoder", { resolution, vocAttack, vocRelease, vocDrive, hfEmphasis }, true },
        { "Frequency Splice", { fsCrossover, fsWidth, fsTilt, fsLFORate }, true },
        { "Spectral Gate", { resolution, sgThreshold, sgTilt }, true },
        { "Phase Swap", { resolution, psAmount, psTilt }, true },
        { "Bin Interleave", { resolution, biChunk, biTilt }, true },
        { "Frequency Modulation (FM)", { fmDepth, fmFeedback, wsWindow, wsDrive, wsSmoothing }, true },
        { "Amplitude Modulation (AM)", { amDepth, amDCOffset, amLFORate }, true },
        { "Ring Modulation (RM)", { mathTilt, mathDrive, mathDCOffset, mathRectify }, false },
        { "Scrub", { scrubScale, scrubBias, scrubSmoothing }, true },
        { "Probabilistic", { probBias, probHold, probCrossfade, probStereo }, true },
        { "Sidechain Duck", dynamics, true },
        { "Amplitude Follow", dynamics, true },
        { "Min", math, false },
        { "Max", math, false },
        { "Add", math, false },
        { "Subtract", math, false },
        { "Absolute Difference", math, false },
        { "Divide", tamedMath, true },
        { "Sign Multiply", tamedMath, true },
        { "XOR", tamedMath, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        selectMode (c.mode);
        EXPECT_EQ (access.modeCombo().getText(), c.mode);

        juce::StringArray shown;
        // Every BLEND dial is checked, not only the mode's own, so a dial left visible from the
        // previous mode makes the count fail. A dial and its label must always be shown or hidden
        // together.
        for (const auto& id : access.blendDialIds())
        {
            auto& dial = access.dial (id.toRawUTF8());
            EXPECT_EQ (dial.isVisible(), access.dialLabel (id.toRawUTF8()).isVisible()) << id;
            if (dial.isVisible())
                shown.add (id);
        }
        // This count, together with each listed dial being visible below, proves that the shown
        // set is exactly the mode's list.
        EXPECT_EQ (shown.size(), (int) c.dials.size());

        // The mode's dials fill the BLEND box's cells from the left, in order.
        for (size_t cell = 0; cell < c.dials.size(); ++cell)
        {
            auto& dial = access.dial (c.dials[cell]);
            EXPECT_TRUE (dial.isVisible()) << c.dials[cell];
            // Cells are 90 px apart from x 38, which is 15 px inside the BLEND box. A fifth dial
            // lands at 38 + 360 = 398 and ends at 473, inside the box's 489 edge. Each label is 7
            // px left of its dial and 15 px wider.
            EXPECT_EQ (dial.getBounds(), Rect (38 + 90 * (int) cell, 90, 75, 75)) << c.dials[cell];
            EXPECT_EQ (access.dialLabel (c.dials[cell]).getBounds(), Rect (31 + 90 * (int) cell, 165, 90, 16));
        }

        EXPECT_EQ (access.directionButton().isVisible(), c.directionShown);
        // The other sections never change with the mode.
        EXPECT_TRUE (access.dial (ParamIds::heat).isVisible());
        EXPECT_TRUE (access.dial (ParamIds::morph).isVisible());
    }
}

TEST_F (BlendPanel, FilterBankVocodersNarrowTheResolutionDialWithoutTouchingTheParameter)
{
    // The dial is held by reference, so the reads below see the same dial object across every mode
    // change.
    auto& resolution = access.dial (ParamIds::resolution);
    selectMode ("FFT Vocoder");
    // 12 is inside the FFT Vocoder's range, whose maximum is 12.
    setRaw (ParamIds::resolution, 12.0f);
    EXPECT_EQ (resolution.getMaximum(), 12.0);
    EXPECT_EQ (resolution.getValue(), 12.0);

    for (const char* mode : { "Distorted Vocoder", "Classic Vocoder" })
    {
        SCOPED_TRACE (mode);
        // Both of these vocoders narrow the range to 0..10. That clamps the dial's shown value to
        // 10, while the parameter keeps 12.
        selectMode (mode);
        EXPECT_EQ (resolution.getMinimum(), 0.0);
        EXPECT_EQ (resolution.getMaximum(), 10.0);
        EXPECT_EQ (resolution.getValue(), 10.0);
        EXPECT_EQ (raw (ParamIds::resolution), 12.0f);
    }

    // Another mode restores the full range; the dial stays where the narrow range put it.
    selectMode ("Spectral Gate");
    // Widening the range again leaves the dial at the clamped 10, although the parameter still
    // holds 12.
    EXPECT_EQ (resolution.getMaximum(), 12.0);
    EXPECT_EQ (resolution.getValue(), 10.0);
    EXPECT_EQ (raw (ParamIds::resolution), 12.0f);

    // Until the parameter moves.
    setRaw (ParamIds::resolution, 11.0f);
    // Once the parameter moves to 11, the dial shows 11 again.
    EXPECT_EQ (resolution.getValue(), 11.0);
}

TEST_F (BlendPanel, EveryDialIsAFlatRotaryBoundToItsParameter)
{
    for (const auto& id : access.allDialIds())
    {
        SCOPED_TRACE (id);
        auto& dial = access.dial (id.toRawUTF8());
        const auto* definition = findParameterDefinition (id.toRawUTF8());
        // ASSERT ends this case here if an id has no definition, because the checks below
        // dereference it.
        ASSERT_NE (definition, nullptr);

        // Each dial is a rotary turned by vertical drag with no text box. Its values appear in the
        // information line, as the hover tests below show.
        EXPECT_EQ (dial.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
        EXPECT_EQ (dial.getTextBoxPosition(), juce::Slider::NoTextBox);
        // This sensitivity is the 120 px full-range drag that the drag check further down relies
        // on.
        EXPECT_EQ (dial.getMouseDragSensitivity(), 120);
        EXPECT_EQ (&dial.getLookAndFeel(), &access.flatDotLookAndFeel());
        EXPECT_TRUE (dial.isDoubleClickReturnEnabled());
        // The default travels through the normalised range and back.
        EXPECT_NEAR (dial.getDoubleClickReturnValue(), definition->defaultValue,
                     kNormalisedRoundTrip * (definition->end - definition->start));
        // Resolution's maximum is skipped because it depends on the mode, as the previous test
        // shows.
        if (id != ParamIds::resolution)
            EXPECT_FLOAT_EQ ((float) dial.getMaximum(), definition->end);
        EXPECT_FLOAT_EQ ((float) dial.getMinimum(), definition->start);

        // The dial follows its parameter (Smoothing included).
        const float target = definition->start + 0.5f * (definition->end - definition->start);
        setRaw (id.toRawUTF8(), target);
        // The dial must pick up a change made on the parameter side, not only changes made through
        // the dial.
        EXPECT_NEAR (dial.getValue(), raw (id.toRawUTF8()), 1.0e-4) << "after the parameter moved";
    }

    // BLEND dials carry the labels the dial slots give them.
    for (const auto& set : dialSlotTable)
        for (const auto& slot : set)
            if (slot.paramId != nullptr)
                EXPECT_EQ (access.dialLabel (slot.paramId).getText(), slot.label) << slot.paramId;

    // These captions belong to the dials outside BLEND and do not change with the mode.
    const std::pair<const char*, const char*> others[] = {
        { ParamIds::fxLowCut, "LowCut" }, { ParamIds::heat, "Heat" },          { ParamIds::fxHiCut, "HiCut" },
        { ParamIds::fxLevel, "FX Level" }, { ParamIds::sig1Level, "Signal 1" }, { ParamIds::sig2Level, "Signal 2" },
        { ParamIds::morph, "Morph" },      { ParamIds::outputVolDb, "Vol" },    { ParamIds::clipCeilingDb, "Clip" },
        { ParamIds::smoothing, "Smoothing" },
    };
    for (const auto& [id, text] : others)
        EXPECT_EQ (access.dialLabel (id).getText(), text);

    EXPECT_EQ (access.dial (ParamIds::fxHiCut).getTextValueSuffix(), " Hz");
    EXPECT_EQ (access.dial (ParamIds::clipCeilingDb).getTextValueSuffix(), " dBFS");
    // Resolution has no suffix because its shown value is derived from the raw one: the hover test
    // expects raw 7 to read as 128.
    EXPECT_EQ (access.dial (ParamIds::resolution).getTextValueSuffix(), "");
    EXPECT_EQ (access.dial (ParamIds::smoothing).getTextValueSuffix(), "%");
}

//==============================================================================
TEST_F (BlendPanel, TheDialUnderThePointerPutsItsValueAndHelpIntoTheLine)
{
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;

    // Each case sets a raw value while the pointer is on the dial and expects this text ahead of
    // any help. The texts pin each parameter's formatting. Resolution and Chunk read as 2 to the
    // power of the raw value (7 gives 128, 3 gives 8). Crossover drops the fraction (999.9 gives
    // 999). Times and decibels keep one decimal, and percentages keep none. The names can differ
    // from the dial captions: Vol reads as Output Volume.
    struct Case { const char* mode; const char* id; float value; const char* valueText; };
    const Case cases[] = {
        { "FFT Vocoder", ParamIds::resolution, 7.0f, "Resolution: 128" },
        { "FFT Vocoder", ParamIds::resolution, 0.0f, "Resolution: 1" },
        { "FFT Vocoder", ParamIds::vocAttack, 12.5f, "Attack: 12.5 ms" },
        { "FFT Vocoder", ParamIds::hfEmphasis, -6.0f, "HF Emphasis: -6.0 dB" },
        { "Bin Interleave", ParamIds::biChunk, 0.0f, "Chunk: 1 bins" },
        { "Bin Interleave", ParamIds::biChunk, 3.0f, "Chunk: 8 bins" },
        { "Frequency Splice", ParamIds::fsCrossover, 999.9f, "Crossover: 999 Hz" },
        { "Frequency Splice", ParamIds::fsLFORate, 0.0f, "LFO Rate: 0.0 Hz" },
        { "Frequency Splice", ParamIds::fsTilt, -25.0f, "Tilt: -25%" },
        { "Scrub", ParamIds::scrubScale, 50.0f, "Scale: 50" },
        { "Probabilistic", ParamIds::probHold, 5.0f, "Hold: 5.0 ms" },
        { "FFT Vocoder", ParamIds::heat, 35.0f, "Heat: 35%" },
        { "FFT Vocoder", ParamIds::fxLevel, 40.0f, "FX Level: 40%" },
        { "FFT Vocoder", ParamIds::sig2Level, 7.0f, "Signal 2: 7%" },
        { "FFT Vocoder", ParamIds::morph, 30.0f, "Morph: 30%" },
        { "FFT Vocoder", ParamIds::smoothing, 20.0f, "Smoothing: 20%" },
        { "FFT Vocoder", ParamIds::outputVolDb, -60.0f, "Output Volume: -60.0 dB" },
        { "FFT Vocoder", ParamIds::clipCeilingDb, -0.3f, "Clip Ceiling: -0.3 dBFS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.valueText);
        selectMode (c.mode);
        auto& dial = access.dial (c.id);
        // ASSERT because a hidden dial cannot be hovered, so the remaining cases would only
        // misreport.
        ASSERT_TRUE (dial.isVisible());

        // Move the parameter away first, so that the value below is a change.
        setRaw (c.id, c.value == 0.0f ? 1.0f : 0.0f);
        // An empty zero-tick notice clears the line, so any text checked afterwards can only come
        // from the hover.
        panel.showNotice ({}, 0);
        // The pointer is on the dial before the value changes. Hovering alone writes nothing, as
        // the next test shows, so the text comes from the change that follows.
        mouse.moveTo (dial, centreOf (dial));
        setRaw (c.id, c.value);

        const auto help = BlendComponent::findHelpText (c.id);
        // Help is appended after ". " when the id has any. Output Volume and Clip Ceiling have
        // none, so their text is the value alone.
        EXPECT_EQ (access.infoText(), help.isEmpty() ? juce::String (c.valueText) : c.valueText + juce::String (". ") + help);
        // The value text runs as a 60-tick notice and is shown in the normal text colour, not the
        // warning red.
        EXPECT_EQ (access.noticeTicks(), 60);
        EXPECT_EQ (access.infoColour(), lightPalette.mainText);
    }

    // Help is looked up by parameter id. Heat's text is pinned here and reused in the next test.
    EXPECT_EQ (BlendComponent::findHelpText (ParamIds::heat), "Adds warmth and saturation to the blended signal.");
}

TEST_F (BlendPanel, OnlyTheDialUnderThePointerSpeaks)
{
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    auto& heat = access.dial (ParamIds::heat);
    const juce::String heatHelp = "Adds warmth and saturation to the blended signal.";

    // Automation while the pointer is elsewhere (on another dial) leaves the line alone.
    panel.showNotice ("standing", 0);
    // The pointer rests on HiCut, so a change to Heat must not write anything.
    mouse.moveTo (access.dial (ParamIds::fxHiCut), centreOf (access.dial (ParamIds::fxHiCut)));
    setRaw (ParamIds::heat, 50.0f);
    EXPECT_EQ (access.infoText(), "standing");

    // Hovering alone shows nothing.
    mouse.moveTo (heat, centreOf (heat));
    EXPECT_EQ (access.infoText(), "standing");

    // A double-click returns Heat to its default and says so.
    mouse.doubleClick (heat, centreOf (heat));
    EXPECT_EQ (raw (ParamIds::heat), 0.0f);
    EXPECT_EQ (access.infoText(), "Heat: 0%. " + heatHelp);

    // Dragging up raises it, the text following every step; 120 px sweep the whole range.
    mouse.drag (heat, centreOf (heat), centreOf (heat).translated (0.0f, -30.0f), 6);
    EXPECT_NEAR (raw (ParamIds::heat), 50.0f, 2.0f);
    // The expected text truncates the dial's value to an int, so a value of 49.8 would read "Heat:
    // 49%".
    EXPECT_EQ (access.infoText(), "Heat: " + juce::String ((int) heat.getValue()) + "%. " + heatHelp);

    // The wheel turns it too.
    const auto before = heat.getValue();
    // A positive wheel delta must raise the value. The amount is not pinned.
    mouse.wheel (heat, centreOf (heat), 0.2f);
    EXPECT_GT (heat.getValue(), before);
    EXPECT_EQ (access.infoText(), "Heat: " + juce::String ((int) heat.getValue()) + "%. " + heatHelp);

    // With the pointer off the panel, automation shows nothing.
    panel.showNotice ("standing", 0);
    // Once the pointer leaves the panel, no dial counts as hovered.
    mouse.leave (panel);
    setRaw (ParamIds::heat, 10.0f);
    EXPECT_EQ (access.infoText(), "standing");
}

//==============================================================================
TEST_F (BlendPanel, NoticesCountDownAndGiveWayToTheWarning)
{
    // A notice lasts its ticks from its own start; a later one starts again.
    panel.showNotice ("first", 60);
    // A notice with a positive tick count starts the countdown timer.
    EXPECT_TRUE (access.noticeTimerRunning());
    for (int i = 0; i < 30; ++i)
        access.tick();
    // Thirty ticks into the first notice, the second one replaces it with a fresh 60. It therefore
    // lasts 60 more ticks, not 30.
    panel.showNotice ("second", 60);
    for (int i = 0; i < 59; ++i)
        access.tick();
    EXPECT_EQ (access.infoText(), "second");
    // This is the 60th tick of the second notice.
    access.tick();
    // No warning: the line empties instead of going back to what was there before.
    EXPECT_EQ (access.infoText(), "");
    // The timer stops once no notice is counting.
    EXPECT_FALSE (access.noticeTimerRunning());

    // A warning that comes during a notice waits for it, then shows in red on the same tick.
    panel.showNotice ("notice", 2);
    // A warning set during a notice does not show yet.
    panel.setWarningText ("Warning! No input signal detected on Audio 2.");
    EXPECT_EQ (access.infoText(), "notice");
    access.tick();
    EXPECT_EQ (access.infoText(), "notice");
    // On the tick the notice runs out, the warning replaces it in red. The timer stops because a
    // warning does not count down.
    access.tick();
    EXPECT_EQ (access.infoText(), "Warning! No input signal detected on Audio 2.");
    EXPECT_EQ (access.infoColour(), warningRed);
    EXPECT_FALSE (access.noticeTimerRunning());

    // A notice over the warning; the warning comes back when it ends.
    panel.showNotice ("over the warning", 1);
    // A notice shown over a warning switches back to the main text colour.
    EXPECT_EQ (access.infoColour(), lightPalette.mainText);
    access.tick();
    EXPECT_EQ (access.infoText(), "Warning! No input signal detected on Audio 2.");

    // Clearing the warning empties the line.
    panel.setWarningText ({});
    // With neither a warning nor a notice, the line is empty and in the normal colour.
    EXPECT_EQ (access.infoText(), "");
    EXPECT_EQ (access.infoColour(), lightPalette.mainText);
}

TEST_F (BlendPanel, AStandingTextYieldsToAWarningAtOnce)
{
    panel.showNotice ("Mode: something", 0);
    EXPECT_FALSE (access.noticeTimerRunning());
    // Zero ticks makes a standing text: no timer runs and the tick count stays 0.
    EXPECT_EQ (access.noticeTicks(), 0);

    // A warning replaces a standing text at once rather than waiting for it.
    panel.setWarningText ("careful");
    EXPECT_EQ (access.infoText(), "careful");
    EXPECT_EQ (access.infoColour(), warningRed);

    panel.showNotice ("Mode: something", 0);
    // Clearing the warning does not bring back the standing text that was shown before it.
    panel.setWarningText ({});
    EXPECT_EQ (access.infoText(), "");

    // A stray tick with nothing counting stops the timer and changes nothing.
    panel.showNotice ("kept", -5);
    // After a negative tick count, a tick leaves the text as it was.
    access.tick();
    EXPECT_EQ (access.infoText(), "kept");
}

TEST_F (BlendPanel, HelpTextsCoverEveryParameterButTheTwelveWithout)
{
    // These ids have no help text. Every definition must have help exactly when its id is absent
    // from this list.
    const juce::StringArray without { "mode", "direction", "outputVolDb", "clipCeilingDb", "seqEnabled", "seqBars",
                                      "seqDiv", "smoothing2", "seqEnabled2", "seqBars2", "seqDiv2", "mod2Target" };
    int withHelp = 0;
    for (const auto& definition : parameterDefinitions)
    {
        const auto help = BlendComponent::findHelpText (definition.id);
        EXPECT_EQ (help.isEmpty(), without.contains (definition.id)) << definition.id;
        withHelp += help.isNotEmpty() ? 1 : 0;
    }
    // Adding a parameter without help, or giving help to one of the listed twelve, changes this
    // count and fails here.
    EXPECT_EQ (withHelp, 48);

    EXPECT_EQ (BlendComponent::findHelpText ("resolution"),
               "Sets how finely the spectrum is split. Higher values give crisper, more articulate vocoding.");
    EXPECT_EQ (BlendComponent::findHelpText ("smoothing"),
               "Smooths the jumps between sequencer steps. 0% is hard steps; 100% glides smoothly between them.");
    EXPECT_EQ (BlendComponent::findHelpText ("mathTilt"),
               "Spectrally tilts the two inputs against each other before the math. Positive favours Audio 1's highs "
               "and Audio 2's lows; negative is the opposite.");
    // A null id, the wrong case and words that occur only inside help texts all give an empty
    // string.
    EXPECT_EQ (BlendComponent::findHelpText (nullptr), "");
    EXPECT_EQ (BlendComponent::findHelpText ("Heat"), ""); // case-sensitive
    EXPECT_EQ (BlendComponent::findHelpText ("warmth"), "");

    // composeInfoText returns the value text unchanged when the id is null, unknown or has no
    // help. Otherwise it joins the value text and the help with ". ".
    EXPECT_EQ (BlendComponent::composeInfoText ("Output Volume: 0.0 dB", "outputVolDb"), "Output Volume: 0.0 dB");
    EXPECT_EQ (BlendComponent::composeInfoText ("x", nullptr), "x");
    EXPECT_EQ (BlendComponent::composeInfoText ("x", "noSuchParameter"), "x");
    EXPECT_EQ (BlendComponent::composeInfoText ("Morph: 50%", "morph"),
               "Morph: 50%. One-knob crossfade between unprocessed Audio 1, the blended signal, and unprocessed Audio 2.");
}

TEST_F (BlendPanel, TheSelectedModeIntroducesItselfAndStays)
{
    // The mode selector lists every row under its heading, by the row's own id.
    auto& combo = access.modeCombo();
    ASSERT_EQ (combo.getNumItems(), numModes);
    for (int i = 0; i < numModes; ++i)
    {
        // The items follow modeTable's order, and each carries its table row's id rather than its
        // position.
        EXPECT_EQ (combo.getItemText (i), modeTable[(size_t) i].name);
        EXPECT_EQ (combo.getItemId (i), modeTable[(size_t) i].id);
    }

    // Built on the stored mode. The length combos' first update comes later in the
    // construction and has the last word; the mode's own text stands without a countdown.
    EXPECT_EQ (combo.getSelectedItemIndex(), 0);
    EXPECT_EQ (access.infoText(), "Length: 1 bar");
    // showModeInfo writes "Mode: <name>. <description>" as a standing text, so the tick count
    // stays 0.
    panel.showModeInfo();
    EXPECT_EQ (access.infoText(), "Mode: Classic Vocoder. " + juce::String (modeTable[0].description));
    EXPECT_EQ (access.noticeTicks(), 0);

    // Selecting XOR announces it the same way, again without starting the timer.
    selectMode ("XOR");
    EXPECT_EQ (access.infoText(), "Mode: XOR. Bitwise XOR of the two signals. Crunchy, glitchy and unpredictable: the most "
                                  "aggressive math operator.");
    EXPECT_FALSE (access.noticeTimerRunning());
    // For XOR the panel reports algorithm 4 and variant 6, and it hides the direction button,
    // matching the false flag in the dial test.
    EXPECT_EQ (panel.currentAlgorithm(), 4);
    EXPECT_EQ (panel.currentVariant(), 6);
    EXPECT_TRUE (panel.modeHidesDirection());

    // A user's choice writes the parameter.
    combo.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (raw (ParamIds::mode), 2.0f);
    EXPECT_EQ (panel.currentAlgorithm(), 2);
}

//==============================================================================
TEST_F (BlendPanel, TheGearSwapsTheSectionsForTheSettingsViewAndBack)
{
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    // Distorted Vocoder is one of the modes that shows five BLEND dials.
    selectMode ("Distorted Vocoder");

    const auto visibleDials = [this]
    {
        juce::StringArray ids;
        for (const auto& id : access.allDialIds())
            if (access.dial (id.toRawUTF8()).isVisible())
                ids.add (id);
        return ids;
    };
    const auto before = visibleDials();
    // That is five BLEND, three TONE, four MIX, Vol and Clip, and Smoothing.
    ASSERT_EQ (before.size(), 5 + 3 + 4 + 2 + 1);

    const auto visibleChildren = [this]
    {
        std::set<const juce::Component*> shown;
        for (const auto* child : panel.getChildren())
            if (child->isVisible())
                shown.insert (child);
        return shown;
    };
    // The header's seven controls and the line; three meters, the mode's five BLEND dials,
    // three TONE, four MIX, Vol, Clip and Smoothing, each with its label; eleven more
    // controls of the modulator.
    const auto sectionsShown = visibleChildren();
    // The count is 7 + 1 + 6 + 30 + 11 = 55 visible children, with the settings view among the
    // hidden ones.
    EXPECT_EQ (sectionsShown.size(), (size_t) (7 + 1 + 2 * 3 + 2 * 15 + 11));
    EXPECT_EQ (sectionsShown.count (&access.settingsView()), 0u);
    // With the settings view open, only these nine remain shown: the header's controls, the line
    // and the view itself.
    const std::set<const juce::Component*> headerAndLine { &access.modeCombo(), &access.previousModeButton(),
                                                           &access.nextModeButton(), &access.directionButton(),
                                                           &access.randomizeButton(), &access.randomizeAllButton(),
                                                           &access.gearButton(), &access.infoLabel(),
                                                           &access.settingsView() };

    // The TONE box's border shows while the sections do (below the settings card).
    const auto borderPixel = [this] { return editortest::snapshot (panel).getPixelAt (23, 250); };
    EXPECT_EQ (borderPixel(), lightPalette.cardBorder);

    mouse.clickCentre (access.gearButton());
    EXPECT_TRUE (access.settingsShown());
    EXPECT_TRUE (access.settingsView().isVisible());
    EXPECT_EQ (visibleChildren(), headerAndLine);
    // The panel's own background: no box drawn.
    EXPECT_EQ (borderPixel(), panel.findColour (juce::ResizableWindow::backgroundColourId));

    // A mode chosen meanwhile keeps the dials hidden and only moves the direction button.
    selectMode ("Ring Modulation (RM)");
    // While the view is open, a mode change shows none of the dials.
    EXPECT_TRUE (visibleDials().isEmpty());
    EXPECT_FALSE (access.directionButton().isVisible());
    selectMode ("Distorted Vocoder");
    // The direction button still follows the mode while the view is open: RM hides it and
    // Distorted Vocoder shows it.
    EXPECT_TRUE (access.directionButton().isVisible());

    mouse.clickCentre (access.gearButton());
    EXPECT_FALSE (access.settingsShown());
    EXPECT_FALSE (access.settingsView().isVisible());
    // Closing the view restores exactly the dials and the children that were shown before it
    // opened.
    EXPECT_EQ (visibleDials(), before);
    EXPECT_EQ (visibleChildren(), sectionsShown);
    EXPECT_EQ (borderPixel(), lightPalette.cardBorder);

    // Closing the view after a mode change shows the new mode's dials.
    panel.setSettingsShown (true);
    selectMode ("Scrub");
    panel.setSettingsShown (false);
    EXPECT_TRUE (access.dial (ParamIds::scrubBias).isVisible());
    EXPECT_FALSE (access.dial (ParamIds::vocDrive).isVisible());
}

TEST_F (BlendPanel, SettingsViewRelaysItsThemeButtonOnlyWhenSomeoneListens)
{
    // The view's callback is already set when the panel is built. Calling it while the panel's
    // onToggleTheme is unset must do nothing.
    ASSERT_TRUE (access.settingsView().onToggleTheme != nullptr);
    access.settingsView().onToggleTheme(); // nobody listening: nothing happens

    int toggles = 0;
    // Once the panel's onToggleTheme is set, each call from the view reaches it exactly once.
    panel.onToggleTheme = [&] { ++toggles; };
    access.settingsView().onToggleTheme();
    EXPECT_EQ (toggles, 1);
}

TEST_F (BlendPanel, TheStepGridStartsFromAndReloadsTheFirstSequencer)
{
    // Sequencer 0 gets i / 20 (0 to 0.75) and sequencer 1 gets -0.5, so any -0.5 on the grid would
    // show that it read the wrong sequencer.
    ZantoriaAudioProcessor withSteps;
    for (int i = 0; i < 16; ++i)
    {
        withSteps.setStepValue (0, i, (float) i / 20.0f);
        withSteps.setStepValue (1, i, -0.5f);
    }
    BlendComponent loaded (&withSteps);
    // TestAccess wraps this second panel the same way the fixture's access wraps its own panel.
    BlendComponent::TestAccess loadedAccess { loaded };
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (loadedAccess.stepGrid().getStepValue (i), (float) i / 20.0f);

    withSteps.setStepValue (0, 9, -1.0f);
    // reloadStepValues brings step 9's new value from the processor into the grid.
    loaded.reloadStepValues();
    EXPECT_FLOAT_EQ (loadedAccess.stepGrid().getStepValue (9), -1.0f);
}
