/*
 * Holds 16 bipolar step values and draws each as a bar up or down from its cell's centre line. The
 * playhead's step is outlined thicker in the accent colour, and step numbers sit below the cells.
 * cellWidth and getStepBounds derive the geometry from the current size on every call, and
 * stepIndexAt and the mouse handlers reuse it, so hit-testing matches painting. Mouse edits go
 * through storeEdit, which reports to onStepChanged, while setStepValue writes the same array
 * without reporting so the owner can load values without having them echoed back.
 */
#include "editor/panels/StepSequencerComponent.h"

#include "editor/PanelRules.h"
#include "editor/ThemePalette.h"

#include <cmath>

StepSequencerComponent::~StepSequencerComponent() = default;

float StepSequencerComponent::getStepValue (int step) const
{
    // Casting to unsigned turns a negative index into a huge one, so one comparison rejects both
    // ends; out-of-range steps read 0.
    return static_cast<unsigned> (step) < (unsigned) numSteps ? steps[step] : 0.0f;
}

void StepSequencerComponent::setStepValue (int step, float value)
{
    // An unchanged value is skipped, so reloading the same values causes no repaint.
    if (static_cast<unsigned> (step) >= (unsigned) numSteps || steps[step] == value)
        return;

    steps[step] = value;
    repaint();
}

void StepSequencerComponent::setPlayheadPosition (double phase)
{
    // Phase 0.5 gives step 8 and phase 0.999 gives step 15; a negative phase or one of 1 or more
    // gives -1, which outlines nothing.
    const int step = (phase >= 0.0 && phase < 1.0) ? (int) (phase * numSteps) : -1;
    if (step == currentStep)
        return;

    currentStep = step;
    repaint();
}

float StepSequencerComponent::cellWidth() const
{
    const auto innerWidth = juce::jmax ((float) getWidth() - 2.0f * borderWidth, 0.0f);
    // Multiplying by 0.0625 splits the space into 16 cells. At width 200 the inner width is 196;
    // minus 15 gaps of 6 that leaves 106, so each cell is 6.625 wide.
    return (innerWidth - gapWidth * (numSteps - 1)) * 0.0625f;
}

juce::Rectangle<float> StepSequencerComponent::getStepBounds (int step) const
{
    const auto innerHeight = juce::jmax ((float) getHeight() - 2.0f * borderWidth, 0.0f);
    const auto width = cellWidth();
    // The height leaves out the number row at the bottom, where paint writes the step numbers.
    return { borderWidth + (float) step * (width + gapWidth), borderWidth, width, innerHeight - numberRowHeight };
}

int StepSequencerComponent::stepIndexAt (juce::Point<int> position) const
{
    const auto x = (float) position.x;
    // Only x is tested, so a point at any height, including the number row, can hit a step; points
    // in the gaps return -1.
    for (int i = 0; i < numSteps; ++i)
    {
        const auto cell = getStepBounds (i);
        if (cell.getX() <= x && x < cell.getX() + cell.getWidth())
            return i;
    }
    return -1;
}

void StepSequencerComponent::editStepAt (const juce::MouseEvent& event)
{
    const int step = stepIndexAt (event.getPosition());
    if (step < 0)
        return;

    const auto cell = getStepBounds (step);
    const auto half = cell.getHeight() * 0.5f;
    // The value is +1 at the cell's top, 0 at its centre and -1 at its bottom. With a cell at y 2
    // and height 100 (half 50), a pointer at y 27 gives (2 + 50 - 27) / 50 = 0.5.
    const auto v = (cell.getY() + half - event.position.y) / half;

    // Rounds a fractional pointer height (a scaled editor) to +0, never -0.
    storeEdit (step, PanelRules::quantiseStepValue (v));
}

void StepSequencerComponent::storeEdit (int step, float value)
{
    // The step comes from stepIndexAt, so it is already in range. Skipping equal values keeps a
    // drag within one level from firing the callback on every move.
    if (steps[step] == value)
        return;

    steps[step] = value;
    repaint();

    if (onStepChanged)
        onStepChanged (step, value);
}

// JUCE delivers mouse events to disabled components too; the owner disables the grid while
// the modulator is off, and then a press must not edit.
void StepSequencerComponent::mouseDown (const juce::MouseEvent& event)
{
    if (isEnabled())
        editStepAt (event);
}

void StepSequencerComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (isEnabled())
        editStepAt (event);
}

void StepSequencerComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;

    const int step = stepIndexAt (event.getPosition());
    // JUCE delivers the presses of a double-click first, so the press edits the step, and then
    // this resets it to 0 and reports again.
    if (step >= 0 && steps[step] != 0.0f)
        storeEdit (step, 0.0f);
}

void StepSequencerComponent::paint (juce::Graphics& g)
{
    const auto& palette = *currentPalette.load();

    for (int i = 0; i < numSteps; ++i)
    {
        const auto r = getStepBounds (i);
        // When the component is too narrow, cells have no width and are skipped, step numbers
        // included.
        if (r.getWidth() <= 0.0f)
            continue;

        const auto centreY = r.getY() + r.getHeight() * 0.5f;
        const auto half = r.getHeight() * 0.5f;

        // A cell with no height is not drawn, but its number still is.
        if (r.getHeight() > 0.0f)
        {
            g.setColour (palette.controlFill);
            g.fillRoundedRectangle (r, 4.0f);

            g.setColour (palette.controlOutline);
            g.drawHorizontalLine ((int) centreY, r.getX(), r.getRight());

            const auto value = steps[i];
            if (std::abs (value) > 0.005f)
            {
                // Value -0.5 with half 50 gives a 25 px bar hanging below the centre line.
                const auto height = std::abs (value) * half;
                const auto top = value > 0.0f ? centreY - height : centreY;
                g.setColour (palette.accent.withAlpha (0.7f));
                g.fillRoundedRectangle ({ r.getX() + 2.0f, top, r.getWidth() - 4.0f, height }, 2.0f);
            }

            if (i == currentStep)
            {
                g.setColour (palette.accent);
                g.drawRoundedRectangle (r, 4.0f, 3.0f);
            }
            else
            {
                g.setColour (palette.controlOutline);
                g.drawRoundedRectangle (r, 4.0f, 1.5f);
            }
        }

        g.setColour (juce::Colour (0xff808080));
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        // Numbers are 1-based and drawn in a 13 px strip just under the cell, inside the 14 px
        // number row.
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (r.getX(), r.getBottom() + 1.0f, r.getWidth(), 13.0f),
                    juce::Justification::centred, false);
    }
}
