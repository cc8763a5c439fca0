/*
 * Shared drawing code for the editor's look-and-feels: one font, a titled card, a flat dot knob,
 * combo box frames with or without an arrow, and vector chevron and gear glyphs drawn in place of
 * button text. Every font override here returns editorFont(), so all these widgets share the same
 * 14 px plain font. drawFlatDotKnob reads the theme through currentPalette each time it paints, so
 * a palette swap shows on the next repaint, while drawTitledCard takes its palette from the
 * caller. The panel's two combo looks return no parent for their menus, while PluginLookAndFeel
 * defers to LookAndFeel_V2.
 */
#include "editor/LookAndFeels.h"

#include "editor/BlendComponent.h"
#include "editor/ThemePalette.h"
#include "editor/ZantoriaPluginEditor.h"

#include <algorithm>
#include <cmath>

juce::Font editorFont()
{
    return juce::Font (14.0f, juce::Font::plain);
}

void drawTitledCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> area,
                     const juce::String& title, int titleOffset)
{
    // An empty or inverted area draws nothing.
    if (area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    constexpr float cornerSize = 6.0f;
    g.setColour (palette.panelFill);
    g.fillRoundedRectangle (area.toFloat(), cornerSize);

    g.setColour (palette.cardBorder);
    // The outline is inset half a pixel so the 1 px stroke lands on whole pixels; a 100×60 card
    // gets a 99×59 outline starting at (x + 0.5, y + 0.5).
    g.drawRoundedRectangle ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                            (float) juce::jmax (area.getWidth() - 1, 0), (float) juce::jmax (area.getHeight() - 1, 0),
                            cornerSize, 1.0f);

    g.setColour (palette.headingText);
    g.setFont (editorFont());
    // The title box is inset 10 px on each side and is 16 px tall; the last argument lets an
    // overlong title end in an ellipsis.
    g.drawText (title, area.getX() + 10, area.getY() + titleOffset, area.getWidth() - 20, 16,
                juce::Justification::centredLeft, true);
}

void drawFlatDotKnob (juce::Graphics& g, int x, int y, int width, int height,
                      float sliderPos, float rotaryStartAngle, float rotaryEndAngle)
{
    // The slider's area shrunk by 4 px on every side.
    const float w = std::max ((float) width - 8.0f, 0.0f);
    const float h = std::max ((float) height - 8.0f, 0.0f);
    // The smaller side sets the radius so the knob stays round in a non-square slider; a 60×40
    // slider leaves w 52 and h 32, so the radius is 16.
    const float radius = std::min (w, h) / 2.0f;
    if (radius <= 0.0f)
        return;

    const float cx = (float) x + 4.0f + w / 2.0f;
    const float cy = (float) y + 4.0f + h / 2.0f;
    const auto& palette = *currentPalette.load();

    g.setColour (palette.controlFill);
    g.fillEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius);
    g.setColour (palette.controlOutline);
    g.drawEllipse (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, 1.5f);

    // JUCE measures rotary angles clockwise from 12 o'clock.
    constexpr float quarterTurn = 1.5707964f;
    // sliderPos runs from 0 to 1 and maps linearly onto the arc between the two rotary angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float dotRadius = 0.22f * radius;
    // Subtracting a quarter turn converts to the cos/sin convention, where 0 points to 3 o'clock
    // and y grows downwards. An angle of 0 puts the dot straight above the centre at (cx, cy −
    // 0.7r). The dot orbits at 70% of the radius.
    const float dotX = cx + 0.7f * radius * std::cos (angle - quarterTurn);
    const float dotY = cy + 0.7f * radius * std::sin (angle - quarterTurn);

    g.setColour (palette.accent);
    g.fillEllipse (dotX - dotRadius, dotY - dotRadius, 2.0f * dotRadius, 2.0f * dotRadius);
}

//==============================================================================
juce::Font ZantoriaPluginEditor::PluginLookAndFeel::getTextButtonFont (juce::TextButton&, int) { return editorFont(); }
juce::Font ZantoriaPluginEditor::PluginLookAndFeel::getPopupMenuFont() { return editorFont(); }

juce::Component* ZantoriaPluginEditor::PluginLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    return juce::LookAndFeel_V2::getParentComponentForMenuOptions (options);
}

juce::Font ZantoriaPluginEditor::PluginLookAndFeel::getComboBoxFont (juce::ComboBox&) { return editorFont(); }
juce::Font ZantoriaPluginEditor::PluginLookAndFeel::getLabelFont (juce::Label&) { return editorFont(); }
juce::Font ZantoriaPluginEditor::PluginLookAndFeel::getTabButtonFont (juce::TabBarButton&, float) { return editorFont(); }

//==============================================================================
void BlendComponent::FlatDotLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                           float sliderPos, float rotaryStartAngle,
                                                           float rotaryEndAngle, juce::Slider&)
{
    drawFlatDotKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
}

namespace
{
// The box of both combo looks: a filled, outlined rounded rectangle inside the half-pixel edge.
void drawComboFrame (juce::Graphics& g, int width, int height, float cornerSize, juce::ComboBox& box)
{
    // The half-pixel inset matches drawTitledCard's outline, and jmax keeps a zero-sized box from
    // giving a negative frame.
    const juce::Rectangle<float> frame (0.5f, 0.5f, (float) std::max (width - 1, 0), (float) std::max (height - 1, 0));
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (frame, cornerSize);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (frame, cornerSize, 1.0f);
}
} // namespace

juce::Font BlendComponent::NoArrowComboLookAndFeel::getPopupMenuFont() { return editorFont(); }

// Without a parent the menu opens as a window of its own, unclipped by the panel.
juce::Component* BlendComponent::NoArrowComboLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options&)
{
    return nullptr;
}

void BlendComponent::NoArrowComboLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int,
                                                            int, int, juce::ComboBox& box)
{
    // The arrow position, button-down state and text-area arguments are ignored, so this box is
    // only its frame.
    drawComboFrame (g, width, height, 3.0f, box);
}

juce::Font BlendComponent::NoArrowComboLookAndFeel::getComboBoxFont (juce::ComboBox&) { return editorFont(); }

void BlendComponent::NoArrowComboLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // No arrow: the text may use the whole box.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    // Setting the font here keeps the label's text in the editor font.
    label.setFont (getComboBoxFont (box));
}

juce::Font BlendComponent::RoundedComboLookAndFeel::getPopupMenuFont() { return editorFont(); }

juce::Component* BlendComponent::RoundedComboLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options&)
{
    return nullptr;
}

void BlendComponent::RoundedComboLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int,
                                                            int, int, juce::ComboBox& box)
{
    drawComboFrame (g, width, height, 6.0f, box);

    // A V 14 px wide and 5 px deep, its middle 20 px from the right edge.
    const auto middle = (float) (height / 2);
    juce::Path arrow;
    // For a box 120 wide and 24 high, middle is 12 and the V runs from (93, 10) to (100, 15) to
    // (107, 10). Odd heights round down, so a height of 25 also gives a middle of 12.
    arrow.startNewSubPath ((float) width - 30.0f + 3.0f, middle - 2.0f);
    arrow.lineTo ((float) width - 20.0f, middle + 3.0f);
    arrow.lineTo ((float) width - 10.0f - 3.0f, middle - 2.0f);

    // A disabled box dims its arrow to 20% alpha instead of 90%.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (2.0f));
}

juce::Font BlendComponent::RoundedComboLookAndFeel::getComboBoxFont (juce::ComboBox&) { return editorFont(); }

void BlendComponent::ArrowButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // The chevron is 40% of the button height, capped at 9 px, and its width is 55% of that. A 20
    // px tall button gives size 8, so the chevron reaches 4 px up and down and 2.2 px to either
    // side.
    const float size = std::min (0.4f * bounds.getHeight(), 9.0f);
    const float cx = bounds.getX() + 0.5f * bounds.getWidth();
    const float cy = bounds.getY() + 0.5f * bounds.getHeight();
    const float halfHeight = 0.5f * size;
    const float halfWidth = 0.55f * size * 0.5f;

    // The button's text only chooses the direction; it is never drawn.
    const float tipSide = button.getButtonText() == ">" ? 1.0f : -1.0f;
    juce::Path chevron;
    // With tipSide +1 both ends lie left of the centre and the point lies right of it, which draws
    // '>'. Any other text flips it to '<'.
    chevron.startNewSubPath (cx - tipSide * halfWidth, cy - halfHeight);
    chevron.lineTo (cx + tipSide * halfWidth, cy);
    chevron.lineTo (cx - tipSide * halfWidth, cy + halfHeight);

    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    g.strokePath (chevron, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void BlendComponent::GearButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto bounds = button.getLocalBounds().toFloat();
    const float cx = bounds.getX() + 0.5f * bounds.getWidth();
    const float cy = bounds.getY() + 0.5f * bounds.getHeight();
    // The outer radius leaves 4 px between the teeth and the button's shorter side.
    const float outerRadius = 0.5f * std::min (bounds.getWidth(), bounds.getHeight()) - 4.0f;

    // Eight teeth: two of every four points on the outer radius, two on the root.
    juce::Path gear;
    for (int k = 0; k < 32; ++k)
    {
        // There are 32 points, each 1/32 of a turn apart. With outerRadius 10, points 0 and 1 of
        // each group of four sit 10 px out and points 2 and 3 sit 6.2 px out.
        const float theta = (float) k * 6.2831855f * 0.03125f;
        const float radius = (k % 4 == 0 || k % 4 == 1) ? outerRadius : 0.62f * outerRadius;
        const juce::Point<float> point (cx + std::cos (theta) * radius, cy + std::sin (theta) * radius);
        if (k == 0)
            gear.startNewSubPath (point);
        else
            gear.lineTo (point);
    }
    gear.closeSubPath();

    const float holeRadius = 0.34f * outerRadius;
    gear.addEllipse (cx - holeRadius, cy - holeRadius, 2.0f * holeRadius, 2.0f * holeRadius);
    // Even-odd filling turns the inner circle into a hole, whichever direction it winds.
    gear.setUsingNonZeroWinding (false);

    g.setColour (button.findColour (juce::TextButton::textColourOffId));
    // The gear takes the button's text colour because it is drawn in place of the text.
    g.fillPath (gear);
}
