// The step grid at the size the panel gives it (654 x 90: cells 35 x 72 px, left edges at
// 2 + 41 i, centre row 38), edited with the desktop's mouse.

#include "EditorTestSupport.h"

#include "editor/ThemePalette.h"
#include "editor/panels/StepSequencerComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
constexpr float kCellTop = 2.0f;
constexpr float kCellHeight = 72.0f;
constexpr float kCentreY = kCellTop + kCellHeight / 2.0f; // 38

float cellLeft (int step) { return 2.0f + 41.0f * (float) step; }
float cellMiddleX (int step) { return cellLeft (step) + 17.5f; }

// Per-channel slack for colours that pass through alpha blending.
constexpr int kBlendSlack = 2;

bool coloursClose (juce::Colour a, juce::Colour b, int slack = 0)
{
    return std::abs (a.getRed() - b.getRed()) <= slack && std::abs (a.getGreen() - b.getGreen()) <= slack
        && std::abs (a.getBlue() - b.getBlue()) <= slack && std::abs (a.getAlpha() - b.getAlpha()) <= slack;
}

// The grid inside a window, as the panel holds it, recording what it reports.
class StepGridOnDesktop : public ::testing::Test
{
protected:
    StepGridOnDesktop()
    {
        // A double-click window wide enough for a loaded machine running the sanitized build.
        juce::MouseEvent::setDoubleClickTimeout (1500);

        window.setSize (700, 150);
        window.addAndMakeVisible (grid);
        grid.setBounds (20, 30, 654, 90);
        grid.onStepChanged = [this] (int step, float value) { reports.emplace_back (step, value); };

        // The first text drawn loads the fonts; do it before any clicks are timed.
        editortest::snapshot (grid);
    }

    ~StepGridOnDesktop() override { juce::MouseEvent::setDoubleClickTimeout (previousDoubleClickTimeout); }

    void pressAt (float x, float y) { mouse.click (grid, { x, y }); }

    // Waits out the double-click window, so the next click counts as a single one.
    static void pauseBetweenClicks() { juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 100); }

    const int previousDoubleClickTimeout = juce::MouseEvent::getDoubleClickTimeout();

    juce::Component window;
    StepSequencerComponent grid;
    editortest::OnDesktop onDesktop { window };
    editortest::Mouse mouse;
    std::vector<std::pair<int, float>> reports;
};
} // namespace

TEST (StepSequencerComponent, CellGeometryAtThePanelSize)
{
    StepSequencerComponent grid;
    grid.setSize (654, 90);

    for (const int step : { 0, 1, 7, 15 })
        EXPECT_EQ (grid.getStepBounds (step), juce::Rectangle<float> (cellLeft (step), 2.0f, 35.0f, 72.0f)) << step;

    struct Case { int x; int step; };
    const Case cases[] = {
        { 1, -1 },   // the border left of the first cell
        { 2, 0 },   { 36, 0 }, { 37, -1 }, { 42, -1 }, // the 6-px gap
        { 43, 1 },  { 615, -1 }, { 617, 15 }, { 651, 15 }, { 652, -1 }, { 700, -1 }, { -5, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (grid.stepIndexAt ({ c.x, 38 }), c.step) << c.x;

    // The y coordinate plays no part.
    EXPECT_EQ (grid.stepIndexAt ({ 50, -100 }), 1);
}

TEST (StepSequencerComponent, ANarrowGridHasNoCells)
{
    StepSequencerComponent grid;
    grid.setSize (93, 90);
    EXPECT_LT (grid.getStepBounds (0).getWidth(), 0.0f);
    for (int x = -2; x < 100; ++x)
        EXPECT_EQ (grid.stepIndexAt ({ x, 38 }), -1) << x;

    grid.setStepValue (0, 1.0f);
    grid.setPlayheadPosition (0.0);
    const auto image = editortest::snapshot (grid);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (StepSequencerComponent, StoredValuesAndIndicesOutsideTheGrid)
{
    StepSequencerComponent grid;
    int reportsSeen = 0;
    grid.onStepChanged = [&] (int, float) { ++reportsSeen; };

    grid.setStepValue (3, -0.25f);
    EXPECT_EQ (grid.getStepValue (3), -0.25f);
    grid.setStepValue (16, 0.5f);
    grid.setStepValue (-1, 0.5f);
    EXPECT_EQ (grid.getStepValue (-1), 0.0f);
    EXPECT_EQ (grid.getStepValue (16), 0.0f);
    for (int i = 0; i < StepSequencerComponent::numSteps; ++i)
        EXPECT_EQ (grid.getStepValue (i), i == 3 ? -0.25f : 0.0f) << i;

    EXPECT_EQ (reportsSeen, 0); // loading values reports nothing
}

TEST (StepSequencerComponent, PlayheadStepFromThePhase)
{
    StepSequencerComponent grid;
    struct Case { double phase; int step; };
    const Case cases[] = {
        { 0.0, 0 },  { 0.0624, 0 }, { 0.0625, 1 }, { 0.5, 8 },  { 0.999, 15 },
        { 1.0, -1 }, { -0.01, -1 }, { -1.0, -1 },  { 3.0, -1 }, { std::numeric_limits<double>::quiet_NaN(), -1 },
    };
    for (const auto& c : cases)
    {
        grid.setPlayheadPosition (0.3); // some other step first
        grid.setPlayheadPosition (c.phase);
        EXPECT_EQ (grid.currentStep, c.step) << c.phase;
    }
}

TEST_F (StepGridOnDesktop, PointerHeightSetsTheStepUnderIt)
{
    struct Case { float x; float y; int step; float value; };
    const Case cases[] = {
        { cellMiddleX (2), kCellTop, 2, 1.0f },                // the cell's top edge
        { cellMiddleX (3), kCentreY - 1.0f, 3, 0.03f },         // one pixel above the centre: 1/36
        { cellMiddleX (4), 80.0f, 4, -1.0f },                   // on the number "5"
        { cellMiddleX (5), 1.0f, 5, 1.0f },                     // the border above the cells
        { cellMiddleX (6), kCentreY + 18.0f, 6, -0.5f },
        { cellLeft (7), kCentreY - 9.0f, 7, 0.25f },            // the cell's first column
        { cellLeft (8) + 34.0f, kCellTop + kCellHeight, 8, -1.0f }, // last column, bottom edge
    };

    for (const auto& c : cases)
    {
        reports.clear();
        pressAt (c.x, c.y);
        EXPECT_FLOAT_EQ (grid.getStepValue (c.step), c.value) << c.step;
        ASSERT_EQ (reports.size(), 1u) << c.step;
        EXPECT_EQ (reports[0].first, c.step);
        EXPECT_FLOAT_EQ (reports[0].second, c.value);
    }
}

TEST_F (StepGridOnDesktop, PressesOutsideTheCellsAndRepeatedPressesChangeNothing)
{
    pressAt (cellLeft (1) - 3.0f, 20.0f); // gap
    pressAt (1.0f, 20.0f);                // left border
    pressAt (653.0f, 20.0f);              // right border
    EXPECT_TRUE (reports.empty());
    for (int i = 0; i < StepSequencerComponent::numSteps; ++i)
        EXPECT_EQ (grid.getStepValue (i), 0.0f);

    pressAt (cellMiddleX (9), 20.0f);
    pauseBetweenClicks();
    pressAt (cellMiddleX (9), 20.0f);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_FLOAT_EQ (reports[0].second, 0.5f);

    // Pressing at the centre of a step that is already 0 reports nothing either.
    pressAt (cellMiddleX (10), kCentreY);
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (StepGridOnDesktop, DragEditsTheCellUnderEachDragEvent)
{
    // Four drag events from cell 0 to cell 12: cells 3, 6, 9 and 12 get the heights passed,
    // the cells jumped over keep 0.
    mouse.drag (grid, { cellMiddleX (0), kCellTop }, { cellMiddleX (12), kCellTop + kCellHeight }, 4);

    EXPECT_FLOAT_EQ (grid.getStepValue (0), 1.0f);
    EXPECT_FLOAT_EQ (grid.getStepValue (3), 0.5f);
    EXPECT_FLOAT_EQ (grid.getStepValue (6), 0.0f);
    EXPECT_FLOAT_EQ (grid.getStepValue (9), -0.5f);
    EXPECT_FLOAT_EQ (grid.getStepValue (12), -1.0f);
    for (const int untouched : { 1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 15 })
        EXPECT_EQ (grid.getStepValue (untouched), 0.0f) << untouched;

    // Cell 6 was crossed at its centre while it was 0: no report for it.
    const std::vector<std::pair<int, float>> expected { { 0, 1.0f }, { 3, 0.5f }, { 9, -0.5f }, { 12, -1.0f } };
    EXPECT_EQ (reports, expected);
}

TEST_F (StepGridOnDesktop, DoubleClickSetsThePressedValueThenZero)
{
    mouse.doubleClick (grid, { cellMiddleX (5), 20.0f });
    const std::vector<std::pair<int, float>> expected { { 5, 0.5f }, { 5, 0.0f } };
    EXPECT_EQ (reports, expected);
    EXPECT_EQ (grid.getStepValue (5), 0.0f);

    // At the centre of a step that is 0 already: nothing at all.
    pauseBetweenClicks();
    reports.clear();
    mouse.doubleClick (grid, { cellMiddleX (6), kCentreY });
    EXPECT_TRUE (reports.empty());
}

TEST_F (StepGridOnDesktop, ADisabledGridEditsNothing)
{
    grid.setStepValue (2, 0.5f);
    grid.setEnabled (false);

    pressAt (cellMiddleX (1), kCellTop);
    mouse.drag (grid, { cellMiddleX (3), kCellTop }, { cellMiddleX (8), kCellTop }, 5);
    pauseBetweenClicks();
    mouse.doubleClick (grid, { cellMiddleX (2), 20.0f });

    EXPECT_TRUE (reports.empty());
    for (int i = 0; i < StepSequencerComponent::numSteps; ++i)
        EXPECT_EQ (grid.getStepValue (i), i == 2 ? 0.5f : 0.0f) << i;

    grid.setEnabled (true);
    pauseBetweenClicks();
    pressAt (cellMiddleX (1), kCellTop);
    EXPECT_EQ (reports.size(), 1u);
}

TEST_F (StepGridOnDesktop, AFractionalPointerJustBelowTheCentreStoresPositiveZero)
{
    // A scaled editor delivers fractional positions: 0.1 px below the centre is -0.0028,
    // which rounds to zero and must be stored and reported as +0.
    grid.setStepValue (4, 0.5f);
    mouse.click (grid, { cellMiddleX (4), kCentreY + 0.1f });

    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].second, 0.0f);
    EXPECT_FALSE (std::signbit (reports[0].second));
    EXPECT_FALSE (std::signbit (grid.getStepValue (4)));
}

TEST (StepSequencerComponent, PaintsCellsCentreLineBarsAndPlayheadInThePaletteColours)
{
    for (const auto* palette : { &lightPalette, &darkPalette })
    {
        editortest::ScopedPalette scoped (*palette);
        StepSequencerComponent grid;
        grid.setSize (654, 90);
        grid.setStepValue (1, 0.5f);
        grid.setStepValue (2, -1.0f);
        grid.setPlayheadPosition (3.5 / 16.0);

        const auto image = editortest::snapshot (grid);
        const auto at = [&] (float x, float y) { return image.getPixelAt ((int) x, (int) y); };
        const auto bar = palette->controlFill.overlaidWith (palette->accent.withAlpha (0.7f));

        EXPECT_EQ (at (cellMiddleX (0), 20.0f), palette->controlFill);
        EXPECT_EQ (at (cellMiddleX (0), kCentreY), palette->controlOutline);
        EXPECT_EQ (at (cellMiddleX (0), 60.0f), palette->controlFill);

        // +0.5 rises 18 px above the centre line; -1 hangs to the cell's bottom.
        EXPECT_TRUE (coloursClose (at (cellMiddleX (1), 28.0f), bar, kBlendSlack));
        EXPECT_EQ (at (cellMiddleX (1), 15.0f), palette->controlFill);
        EXPECT_EQ (at (cellMiddleX (1), 50.0f), palette->controlFill);
        EXPECT_TRUE (coloursClose (at (cellMiddleX (2), 70.0f), bar, kBlendSlack));
        EXPECT_EQ (at (cellMiddleX (2), 20.0f), palette->controlFill);
        // The bar keeps 2 px from the cell's sides.
        EXPECT_EQ (at (cellLeft (1) + 1.0f, 28.0f), palette->controlFill);

        // The playhead's 3-px outline covers the cell's top row; others have a thin outline.
        EXPECT_EQ (at (cellMiddleX (3), 2.0f), palette->accent);
        EXPECT_NE (at (cellMiddleX (4), 2.0f), palette->accent);

        // No background of its own: the gaps and the border stay clear.
        EXPECT_EQ (at (cellLeft (1) - 3.0f, 20.0f).getAlpha(), 0);
        EXPECT_EQ (at (0.0f, 40.0f).getAlpha(), 0);
    }
}

TEST (StepSequencerComponent, PaintsAnyRestoredValueSafely)
{
    // A restored state can carry any step value: the grid paints them all (under the
    // sanitizers), and a value that is not a number draws no bar.
    StepSequencerComponent grid;
    grid.setSize (654, 90);
    grid.setStepValue (0, 5.0f);
    grid.setStepValue (1, -std::numeric_limits<float>::infinity());
    grid.setStepValue (2, std::numeric_limits<float>::quiet_NaN());
    grid.setStepValue (3, std::numeric_limits<float>::max());

    const auto image = editortest::snapshot (grid);
    const auto& palette = *currentPalette.load();
    EXPECT_EQ (image.getPixelAt ((int) cellMiddleX (2), 20), palette.controlFill);
    EXPECT_EQ (image.getPixelAt ((int) cellMiddleX (2), 60), palette.controlFill);
}
