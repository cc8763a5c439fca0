// The blend panel's header row at work: the mode arrows, the direction button and the two
// randomisers, clicked with the desktop's mouse. The randomisers draw from a seeded
// generator handed to the panel.

#include "EditorFixtures.h"

#include "editor/PanelRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <thread>

namespace
{
using editortest::centreOf;

// The attachment snaps a dial to its parameter's grid in single precision: a few float
// steps of the value off the exact multiple, in units of the interval.
constexpr double kSnappedInSinglePrecision = 1.0e-4;

// The same for a value off the grid: a float's precision of the dial's range.
constexpr double kSingleOfRange = 1.0e-6;

// Counts drawn from a fair generator lie within this many standard deviations of their mean.
constexpr double kSigmas = 5.0;

void expectCountNear (int count, int draws, double probability, const juce::String& what)
{
    const double mean = draws * probability;
    const double sigma = std::sqrt (draws * probability * (1.0 - probability));
    EXPECT_NEAR (count, mean, kSigmas * sigma) << what;
}

// A value on the slider's interval grid, inside its range.
void expectOnGrid (const juce::Slider& dial, const juce::String& id)
{
    const double value = dial.getValue();
    EXPECT_GE (value, dial.getMinimum()) << id;
    EXPECT_LE (value, dial.getMaximum()) << id;
    if (dial.getInterval() > 0.0)
    {
        const double steps = (value - dial.getMinimum()) / dial.getInterval();
        EXPECT_NEAR (steps, std::round (steps), kSnappedInSinglePrecision) << id;
    }
}

std::map<juce::String, double> blendDialValues (const BlendComponent::TestAccess& access)
{
    std::map<juce::String, double> values;
    for (const auto& id : access.blendDialIds())
        values[id] = access.dial (id.toRawUTF8()).getValue();
    return values;
}

juce::String modeText (int index)
{
    juce::String text ("Mode: " + juce::String (modeTable[(size_t) index].name));
    if (juce::String (modeTable[(size_t) index].description).isNotEmpty())
        text << ". " << modeTable[(size_t) index].description;
    return text;
}
} // namespace

TEST_F (BlendPanel, ModeArrowsStepThroughTheTableAndWrapRound)
{
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    const int xorIndex = editortest::modeIndexNamed ("XOR");
    ASSERT_EQ (xorIndex, numModes - 1);
    selectMode ("XOR");

    mouse.clickCentre (access.nextModeButton());
    EXPECT_EQ (access.modeCombo().getText(), "Classic Vocoder");
    EXPECT_EQ (raw (ParamIds::mode), 0.0f);
    EXPECT_EQ (access.infoText(), modeText (0));
    EXPECT_EQ (access.noticeTicks(), 0);

    mouse.clickCentre (access.previousModeButton());
    EXPECT_EQ (access.modeCombo().getText(), "XOR");
    EXPECT_EQ (raw (ParamIds::mode), (float) xorIndex);

    mouse.clickCentre (access.previousModeButton());
    EXPECT_EQ (raw (ParamIds::mode), (float) (xorIndex - 1));
    EXPECT_EQ (access.modeCombo().getText(), modeTable[(size_t) xorIndex - 1].name);
}

TEST_F (BlendPanel, DirectionButtonSwapsTheRolesAndFollowsTheParameter)
{
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    auto& button = access.directionButton();
    const juce::String defaultRouting ("Direction 1 > 2: Audio 1 modulates Audio 2. Default routing.");
    EXPECT_EQ (button.getButtonText(), "1 > 2");

    mouse.clickCentre (button);
    EXPECT_EQ (raw (ParamIds::direction), 1.0f);
    EXPECT_EQ (button.getButtonText(), "2 > 1");
    EXPECT_EQ (access.infoText(), "Direction 2 > 1: Audio 2 modulates Audio 1. Roles swapped.");
    // A notice of 60 ticks; the panel's timer may have counted one off while the click was delivered.
    EXPECT_GE (access.noticeTicks(), 58);

    mouse.clickCentre (button);
    EXPECT_EQ (raw (ParamIds::direction), 0.0f);
    EXPECT_EQ (button.getButtonText(), "1 > 2");
    EXPECT_EQ (access.infoText(), defaultRouting);

    // The third choice comes only from a host or a saved state; a click leaves it for "1 > 2".
    setRaw (ParamIds::direction, 2.0f);
    EXPECT_EQ (button.getButtonText(), "1 > 1");
    panel.showNotice ({}, 0);
    mouse.clickCentre (button);
    EXPECT_EQ (raw (ParamIds::direction), 0.0f);
    EXPECT_EQ (button.getButtonText(), "1 > 2");
    EXPECT_EQ (access.infoText(), defaultRouting);

    // A host automating from its audio thread: the button follows on the message thread.
    std::thread host ([this] { setRaw (ParamIds::direction, 1.0f); });
    host.join();
    EXPECT_EQ (button.getButtonText(), "1 > 2");
    EXPECT_TRUE (editortest::pumpUntil ([&] { return button.getButtonText() == "2 > 1"; }));
}

TEST_F (BlendPanel, RandomizeKeepsEveryDialOnItsGridAndPicksModesByTheirWeights)
{
    juce::Random seeded (20240611);
    access.useRandom (seeded);
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;
    // Start on the third choice: a randomised direction is never "1 > 1".
    setRaw (ParamIds::direction, 2.0f);

    constexpr int presses = 1100;
    std::vector<int> modeCounts (numModes, 0);
    int swapped = 0;

    for (int press = 0; press < presses; ++press)
    {
        const auto before = blendDialValues (access);

        // The pointer's clicks for a few, the button's reaction for the many.
        if (press < 5)
            mouse.clickCentre (access.randomizeButton());
        else
            access.randomizeButton().onClick();

        const int mode = access.modeCombo().getSelectedItemIndex();
        ASSERT_TRUE (juce::isPositiveAndBelow (mode, numModes));
        ++modeCounts[(size_t) mode];
        EXPECT_EQ (raw (ParamIds::mode), (float) mode);

        for (const auto& id : access.blendDialIds())
        {
            const auto& dial = access.dial (id.toRawUTF8());
            if (! dial.isVisible())
            {
                EXPECT_EQ (dial.getValue(), before.at (id)) << id << " is hidden and keeps its value";
                continue;
            }

            expectOnGrid (dial, id);
            // The dial's attachment carried the value to its parameter, unless the value is
            // the one the dial showed already: a Resolution dial narrowed for a filter-bank
            // vocoder shows 10 while the parameter keeps 11 or 12 until something moves.
            const bool narrowedAndUnmoved = id == ParamIds::resolution && dial.getValue() == dial.getMaximum()
                                            && raw (ParamIds::resolution) > dial.getMaximum();
            if (! narrowedAndUnmoved)
                EXPECT_NEAR (raw (id.toRawUTF8()), dial.getValue(), kSingleOfRange * (dial.getMaximum() - dial.getMinimum())) << id;
            if (id == ParamIds::mathDrive)
            {
                EXPECT_EQ (dial.getValue(), std::round (dial.getValue()));
                EXPECT_LE (dial.getValue(), 50.0);
            }
        }

        const float direction = raw (ParamIds::direction);
        ASSERT_TRUE (direction == 0.0f || direction == 1.0f) << direction;
        swapped += direction == 1.0f ? 1 : 0;

        // The new mode introduces itself; the dials said nothing, the pointer being on the button.
        EXPECT_EQ (access.infoText(), modeText (mode));
        EXPECT_EQ (access.noticeTicks(), 0);
    }

    int totalWeight = 0;
    for (const auto& row : modeTable)
        totalWeight += row.weight;
    EXPECT_EQ (totalWeight, 44);
    for (int i = 0; i < numModes; ++i)
        expectCountNear (modeCounts[(size_t) i], presses, modeTable[(size_t) i].weight / 44.0, modeTable[(size_t) i].name);

    // One time in three, whether or not the mode shows the direction button.
    expectCountNear (swapped, presses, 1.0 / 3.0, "direction 2 > 1");
}

TEST_F (BlendPanel, RandomizeDrawsTheModeThenTheVisibleDialsInOrderThenTheDirection)
{
    // The same seed replayed through the rules, in the order the panel must draw them.
    juce::Random seeded (77), replay (77);
    access.useRandom (seeded);

    for (int press = 0; press < 30; ++press)
    {
        access.randomizeButton().onClick();

        const int mode = PanelRules::drawRandomModeIndex (replay);
        ASSERT_EQ (access.modeCombo().getSelectedItemIndex(), mode);

        for (const auto* id : PanelRules::randomisedBlendDialIds)
        {
            const auto& dial = access.dial (id);
            if (! dial.isVisible())
                continue;
            const double expected = juce::String (id) == ParamIds::mathDrive
                                        ? PanelRules::drawMathDrive (replay)
                                        : PanelRules::drawDialValue (replay, dial.getMinimum(), dial.getMaximum(),
                                                                     dial.getInterval());
            EXPECT_NEAR (dial.getValue(), expected, kSingleOfRange * (dial.getMaximum() - dial.getMinimum())) << id;
        }

        EXPECT_EQ (raw (ParamIds::direction), (float) PanelRules::drawRandomDirection (replay));
    }
}

TEST_F (BlendPanel, WithTheSettingsShownTheRandomisersLeaveTheBlendDialsAlone)
{
    juce::Random seeded (5);
    access.useRandom (seeded);
    panel.setSettingsShown (true);
    const auto before = blendDialValues (access);

    std::set<int> modesSeen;
    for (int press = 0; press < 20; ++press)
    {
        (press % 2 == 0 ? access.randomizeButton() : access.randomizeAllButton()).onClick();
        modesSeen.insert (access.modeCombo().getSelectedItemIndex());
    }

    EXPECT_GT (modesSeen.size(), 1u);
    EXPECT_EQ (blendDialValues (access), before);
    for (const auto& id : access.blendDialIds())
        EXPECT_FALSE (access.dial (id.toRawUTF8()).isVisible()) << id;
}

TEST_F (BlendPanel, AllSwitchesTheModulatorOnWithNewStepsAboutSixTimesInTen)
{
    juce::Random seeded (31337);
    access.useRandom (seeded);
    editortest::OnDesktop onDesktop (panel);
    editortest::Mouse mouse;

    constexpr int presses = 400;
    int switchedOn = 0;

    for (int press = 0; press < presses; ++press)
    {
        if (press < 3)
            mouse.clickCentre (access.randomizeAllButton());
        else
            access.randomizeAllButton().onClick();

        const bool on = raw (ParamIds::seqEnabled) > 0.5f;
        EXPECT_EQ (access.modulatorOnButton().getToggleState(), on);
        EXPECT_EQ (access.modulatorOnButton().getButtonText(), on ? "On" : "Off");

        if (on)
        {
            ++switchedOn;
            // New steps, in the grid and in the processor alike; a cycle of at most four bars.
            for (int step = 0; step < 16; ++step)
            {
                const float value = access.stepGrid().getStepValue (step);
                EXPECT_EQ (processor.getStepValue (0, step), value) << step;
                EXPECT_LE (std::abs (value), 1.0f);
                EXPECT_FLOAT_EQ (value * 100.0f, std::round (value * 100.0f)) << step;
            }
            const double bars = access.barsCombo().getText().getDoubleValue() / access.divCombo().getText().getDoubleValue();
            EXPECT_LE (bars, 4.0);
            EXPECT_EQ (raw (ParamIds::smoothing), std::round (raw (ParamIds::smoothing)));
        }
        else
        {
            // Off, with Morph at its middle and the levels it gives.
            EXPECT_EQ (raw (ParamIds::morph), 50.0f);
            EXPECT_EQ (raw (ParamIds::fxLevel), 100.0f);
            EXPECT_EQ (raw (ParamIds::sig1Level), 0.0f);
            EXPECT_EQ (raw (ParamIds::sig2Level), 0.0f);
        }

        // Whatever the modulator said, the mode's text has the last word.
        EXPECT_EQ (access.infoText(), modeText (access.modeCombo().getSelectedItemIndex()));
    }

    expectCountNear (switchedOn, presses, 0.6, "modulator switched on");
}
