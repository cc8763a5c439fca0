/*
 * Tests the phone-sized blend preview on its own and inside the plugin editor.
 * IPhoneBlendPrototypeTestAccess reads the preview's members and pairs chosen widgets with the
 * bounds the 800 x 360 layout must give them. The helpers compare those tables, rebuild a label's
 * text as JUCE would draw it, find a combo box's text label and measure how close a snapshot's
 * pixels come to a colour. Each fixture test sets the dark palette first and then builds the
 * preview. Clicks and drags go through editortest::Mouse, and every test that uses it first puts
 * the component on the desktop.
 */
#include "EditorFixtures.h"
#include "EditorTestSupport.h"

#include "editor/ThemePalette.h"
#include "editor/ZantoriaPluginEditor.h"
#include "editor/panels/IPhoneBlendPrototype.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <vector>

// Collects the preview's widgets and layout rectangles, and the expected places of a selection of
// its widgets on each page.
struct IPhoneBlendPrototypeTestAccess
{
    using Preview = IPhoneBlendPrototype;

    static int page (const Preview& p) { return p.page; }
    static juce::TextButton& blendTab (Preview& p) { return p.blendTab; }
    static juce::TextButton& modTab (Preview& p) { return p.modTab; }
    static juce::TextButton& themeButton (Preview& p) { return p.themeButton; }
    static juce::ComboBox& modeCombo (Preview& p) { return p.modeCombo; }
    // Always in the order mode, bars, division, so failure messages can be matched to a box by its
    // text.
    static std::vector<juce::ComboBox*> combos (Preview& p) { return { &p.modeCombo, &p.barsCombo, &p.divCombo }; }
    static juce::Slider& firstBlendDial (Preview& p) { return p.blendDials[0]; }
    static juce::Label& statusLabel (Preview& p) { return p.statusLabel; }
    static juce::Rectangle<int> statusCard (const Preview& p) { return p.statusCard; }
    static juce::Rectangle<int> stepGridArea (const Preview& p) { return p.stepGridArea; }

    // One checked widget: the name is printed when a check fails, and designBounds is the
    // rectangle getBounds() must return, in the preview's coordinates.
    struct Placed
    {
        const char* name;
        juce::Component* widget;
        juce::Rectangle<int> designBounds;
    };

    // At 800 x 360, as the layout puts them.
    static std::vector<Placed> topBarLayout (Preview& p)
    {
        return {
            { "<", &p.previousModeButton, { 18, 16, 24, 24 } },
            { "mode", &p.modeCombo, { 44, 16, 170, 24 } },
            { ">", &p.nextModeButton, { 216, 16, 24, 24 } },
            { "1 > 2", &p.directionButton, { 248, 16, 60, 24 } },
            { "Random", &p.randomButton, { 316, 16, 70, 24 } },
            { "theme", &p.themeButton, { 600, 16, 54, 24 } },
            { "BLEND", &p.blendTab, { 662, 16, 60, 24 } },
            { "MOD", &p.modTab, { 722, 16, 60, 24 } },
        };
    }

    static std::vector<Placed> blendPageLayout (Preview& p)
    {
        // Covers the first and fifth blend dials, all three meters, the output dials and a sample
        // of the tone and mix rows, rather than every widget.
        return {
            { "Balance dial", &p.blendDials[0], { 50, 76, 80, 80 } },
            { "Balance", &p.blendLabels[0], { 40, 156, 100, 14 } },
            { "Rectify dial", &p.blendDials[4], { 450, 76, 80, 80 } },
            { "A1 meter", &p.meters[0], { 566, 76, 16, 80 } },
            { "A2 meter", &p.meters[1], { 590, 76, 16, 80 } },
            { "Out meter", &p.meters[2], { 622, 76, 16, 80 } },
            { "Out", &p.meterLabels[2], { 618, 156, 24, 14 } },
            { "Vol dial", &p.volDial, { 702, 62, 40, 40 } },
            { "Vol", &p.volLabel, { 690, 102, 64, 12 } },
            { "Clip dial", &p.clipDial, { 702, 114, 40, 40 } },
            { "Clip", &p.clipLabel, { 690, 154, 64, 12 } },
            { "Low Cut dial", &p.toneDials[0], { 50, 208, 80, 80 } },
            { "Hi Cut", &p.toneLabels[2], { 240, 288, 100, 14 } },
            { "FX dial", &p.mixDials[0], { 370, 208, 80, 80 } },
            { "Morph dial", &p.mixDials[3], { 670, 208, 80, 80 } },
        };
    }

    static std::vector<Placed> modPageLayout (Preview& p)
    {
        return {
            { "On", &p.sequencerOnButton, { 151, 78, 44, 24 } },
            { "<", &p.shiftLeftButton, { 213, 78, 24, 24 } },
            { "Clear", &p.clearButton, { 241, 78, 56, 24 } },
            { ">", &p.shiftRightButton, { 301, 78, 24, 24 } },
            { "Random", &p.stepRandomButton, { 579, 78, 70, 24 } },
            { "Length:", &p.lengthLabel, { 151, 208, 64, 24 } },
            { "Bars", &p.barsLabel, { 219, 208, 38, 24 } },
            { "Bars combo", &p.barsCombo, { 257, 208, 72, 24 } },
            { "Div", &p.divLabel, { 337, 208, 38, 24 } },
            { "Div combo", &p.divCombo, { 375, 208, 72, 24 } },
            { "Smoothing", &p.smoothingLabel, { 535, 208, 80, 24 } },
            { "Smoothing dial", &p.smoothingDial, { 619, 204, 30, 30 } },
        };
    }

    // Lists every rotary dial: the three single dials, then five blend dials, three tone dials and
    // all mix dials; the first test expects 15 in total, so 3 + 5 + 3 leaves 4 mix dials.
    static std::vector<juce::Slider*> rotaryDials (Preview& p)
    {
        std::vector<juce::Slider*> dials { &p.volDial, &p.clipDial, &p.smoothingDial };
        // The pointer comparison picks the count for each group: 5 for the blend dials, 3 for the
        // tone dials.
        for (auto* group : { p.blendDials.data(), p.toneDials.data() })
            for (int i = 0; i < (group == p.blendDials.data() ? 5 : 3); ++i)
                dials.push_back (group + i);
        for (auto& dial : p.mixDials)
            dials.push_back (&dial);
        return dials;
    }

    static std::vector<juce::Slider*> meters (Preview& p) { return { &p.meters[0], &p.meters[1], &p.meters[2] }; }
};

namespace
{
using Access = IPhoneBlendPrototypeTestAccess;

class PhonePreview : public ::testing::Test
{
protected:
    // Declared before preview, so the dark palette is already current when the preview is
    // constructed, and it is restored only after the preview is destroyed.
    editortest::ScopedPalette palette { darkPalette };
    IPhoneBlendPrototype preview;
};

// Uses EXPECT rather than ASSERT, so every widget in the wrong state is reported, not just the
// first.
void expectVisibility (const std::vector<Access::Placed>& widgets, bool visible, const char* page)
{
    for (const auto& w : widgets)
        EXPECT_EQ (w.widget->isVisible(), visible) << w.name << " on the " << page << " page";
}

void expectBounds (const std::vector<Access::Placed>& widgets)
{
    for (const auto& w : widgets)
        EXPECT_EQ (w.widget->getBounds(), w.designBounds) << w.name;
}

// The text a label shows, laid out as JUCE's label drawing lays it out in the label's font and
// area: squashed when it nearly fits, cut short with an ellipsis when it does not.
juce::String shownText (juce::Label& label)
{
    auto& lookAndFeel = label.getLookAndFeel();
    const auto font = lookAndFeel.getLabelFont (label);
    // The label's border is taken off its local bounds, so the text area matches the area the
    // label draws into.
    const auto area = lookAndFeel.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();

    juce::GlyphArrangement glyphs;
    // Allows as many lines as whole font heights fit, at least one: a 20 px area with a 14 px font
    // gives one line.
    glyphs.addFittedText (font, label.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          label.getJustificationType(), juce::jmax (1, (int) (area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());

    juce::String text;
    // Joins each glyph's character; when the text is cut, the ellipsis glyphs make the result
    // differ from getText().
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        text += juce::String::charToString (glyphs.getGlyph (i).getCharacter());
    return text;
}

// The label a combo box shows its text in; the box makes it anew when its look changes.
juce::Label& textLabelOf (juce::ComboBox& combo)
{
    for (auto* child : combo.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    // Reports the failure without stopping the test and returns a static empty label, so the
    // caller still has something to read.
    ADD_FAILURE() << "a combo box without its label";
    static juce::Label none;
    return none;
}

// How far the pixel of an area nearest to a colour is from it (the largest channel difference).
int nearestTo (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Starts at 255, the largest possible channel difference, so an empty area returns 255 and
    // fails any tighter bound.
    int nearest = 255;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Per pixel, takes the worst channel difference; across the area, keeps the smallest
            // such value.
            nearest = juce::jmin (nearest, juce::jmax (std::abs (pixel.getRed() - colour.getRed()),
                                                       std::abs (pixel.getGreen() - colour.getGreen()),
                                                       std::abs (pixel.getBlue() - colour.getBlue())));
        }
    return nearest;
}
} // namespace

TEST_F (PhonePreview, StartsOnTheBlendPageLaidOutAtItsDesignSize)
{
    EXPECT_EQ (preview.getWidth(), 800);
    EXPECT_EQ (preview.getHeight(), 360);
    EXPECT_EQ (Access::page (preview), 0);
    EXPECT_TRUE (Access::blendTab (preview).getToggleState());
    EXPECT_FALSE (Access::modTab (preview).getToggleState());

    expectBounds (Access::topBarLayout (preview));
    expectBounds (Access::blendPageLayout (preview));
    expectVisibility (Access::topBarLayout (preview), true, "BLEND");
    expectVisibility (Access::blendPageLayout (preview), true, "BLEND");
    expectVisibility (Access::modPageLayout (preview), false, "BLEND");
    // The status label sits inside its card with 12 px at each side and 6 px above and below: 34 +
    // 12 = 46, 732 - 24 = 708, 318 + 6 = 324, 32 - 12 = 20.
    EXPECT_EQ (Access::statusCard (preview), juce::Rectangle<int> (34, 318, 732, 32));
    EXPECT_EQ (Access::statusLabel (preview).getBounds(), juce::Rectangle<int> (46, 324, 708, 20));
    EXPECT_EQ (Access::statusLabel (preview).getText(), "Mode: Multiply. Multiplies Audio 1 by Audio 2.");

    // The dials draw the flat knob; the meters keep the inherited look.
    for (auto* dial : Access::rotaryDials (preview))
    {
        EXPECT_NE (dynamic_cast<IPhoneBlendPrototype::FlatDotLookAndFeel*> (&dial->getLookAndFeel()), nullptr);
        EXPECT_EQ (dial->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (dial->getValue(), 0.5);
    }
    // Checks the count separately, since the loop above passes trivially on an empty list.
    EXPECT_EQ (Access::rotaryDials (preview).size(), 15u);
    for (auto* meter : Access::meters (preview))
    {
        EXPECT_EQ (dynamic_cast<IPhoneBlendPrototype::FlatDotLookAndFeel*> (&meter->getLookAndFeel()), nullptr);
        EXPECT_EQ (meter->getValue(), 0.4);
    }
}

TEST_F (PhonePreview, TabsSwitchBetweenTheBlendAndModPages)
{
    editortest::OnDesktop onDesktop (preview);
    editortest::Mouse mouse;

    mouse.clickCentre (Access::modTab (preview));
    EXPECT_EQ (Access::page (preview), 1);
    EXPECT_TRUE (Access::modTab (preview).getToggleState());
    EXPECT_FALSE (Access::blendTab (preview).getToggleState());
    expectVisibility (Access::blendPageLayout (preview), false, "MOD");
    expectVisibility (Access::modPageLayout (preview), true, "MOD");
    expectBounds (Access::modPageLayout (preview));
    // On the MOD page the step grid spans x 151 to 649; the status card is 12 px wider on each
    // side (151 - 12 = 139, 498 + 24 = 522), and the label matches the grid's width.
    EXPECT_EQ (Access::stepGridArea (preview), juce::Rectangle<int> (151, 108, 498, 90));
    EXPECT_EQ (Access::statusCard (preview), juce::Rectangle<int> (139, 250, 522, 32));
    EXPECT_EQ (Access::statusLabel (preview).getBounds(), juce::Rectangle<int> (151, 256, 498, 20));
    EXPECT_TRUE (Access::statusLabel (preview).isVisible());
    expectBounds (Access::topBarLayout (preview));
    expectVisibility (Access::topBarLayout (preview), true, "MOD");
    EXPECT_EQ (Access::statusLabel (preview).getText(), "Mode: Multiply. Multiplies Audio 1 by Audio 2.");

    // The tab of the page already shown stays on and changes nothing.
    mouse.clickCentre (Access::modTab (preview));
    EXPECT_EQ (Access::page (preview), 1);
    EXPECT_TRUE (Access::modTab (preview).getToggleState());

    mouse.clickCentre (Access::blendTab (preview));
    EXPECT_EQ (Access::page (preview), 0);
    expectBounds (Access::blendPageLayout (preview));
    expectVisibility (Access::blendPageLayout (preview), true, "BLEND");
    expectVisibility (Access::modPageLayout (preview), false, "BLEND");
}

TEST_F (PhonePreview, PaintsTheCardsOfThePageShownInTheThemesColours)
{
    // Text-free points: inside the BLEND card left of its first dial, and the margin left of it.
    const juce::Point<int> insideBlendCard { 38, 130 }, leftMargin { 20, 130 };
    auto image = editortest::snapshot (preview);
    // The first snapshot is taken before the preview is on the desktop, on the BLEND page it
    // starts on.
    EXPECT_EQ (image.getPixelAt (insideBlendCard.x, insideBlendCard.y).getARGB(), darkPalette.panelFill.getARGB());
    EXPECT_EQ (image.getPixelAt (leftMargin.x, leftMargin.y).getARGB(), darkPalette.windowBackground.getARGB());

    editortest::OnDesktop onDesktop (preview);
    editortest::Mouse mouse;
    mouse.clickCentre (Access::modTab (preview));
    image = editortest::snapshot (preview);

    // The BLEND card is gone; the MODULATOR card and the empty step cells show.
    EXPECT_EQ (image.getPixelAt (insideBlendCard.x, insideBlendCard.y).getARGB(), darkPalette.windowBackground.getARGB());
    // A point inside the MODULATOR card, left of and above the step grid.
    EXPECT_EQ (image.getPixelAt (143, 100).getARGB(), darkPalette.panelFill.getARGB());
    // Cells are (498 - 30) / 16 = 29.25 px wide with 2-px gaps, 78 px high from y 108.
    for (int cell = 0; cell < 16; ++cell)
    {
        // The pitch is 29.25 + 2 = 31.25 px, and 14 px in lands near a cell's middle: for cell 3,
        // ceil(93.75) = 94 gives x = 151 + 94 + 14 = 259. The y of 150 lies inside the 78 px rows
        // that start at y 108.
        const int x = 151 + (int) std::ceil (cell * 31.25) + 14;
        EXPECT_EQ (image.getPixelAt (x, 150).getARGB(), darkPalette.controlFill.getARGB()) << "cell " << cell;
    }
}

TEST_F (PhonePreview, ThemeButtonNamesTheOtherThemeAndOnlyItsHandlerActs)
{
    EXPECT_EQ (Access::themeButton (preview).getButtonText(), "Light");

    editortest::OnDesktop onDesktop (preview);
    editortest::Mouse mouse;

    // Without a handler a click does nothing.
    mouse.clickCentre (Access::themeButton (preview));
    // currentPalette is read with load(), so it is held as an atomic pointer to one of the
    // palettes.
    EXPECT_EQ (currentPalette.load(), &darkPalette);
    EXPECT_EQ (Access::themeButton (preview).getButtonText(), "Light");

    // With the editor's handler (switch the palette, then rename the button).
    int toggles = 0;
    // Does what the editor's handler is described as doing: flips the palette, then has the
    // preview rename the button after the theme it would switch to.
    preview.onToggleTheme = [&]
    {
        ++toggles;
        currentPalette = currentPalette.load() == &darkPalette ? &lightPalette : &darkPalette;
        preview.updateThemeButtonText();
    };
    mouse.clickCentre (Access::themeButton (preview));
    EXPECT_EQ (toggles, 1);
    EXPECT_EQ (currentPalette.load(), &lightPalette);
    EXPECT_EQ (Access::themeButton (preview).getButtonText(), "Dark");
    // The left-margin point from the previous test now shows the light background, so painting
    // reads whichever palette is current.
    EXPECT_EQ (editortest::snapshot (preview).getPixelAt (20, 130).getARGB(), lightPalette.windowBackground.getARGB());

    // The other widgets are bound to nothing.
    Access::modeCombo (preview).setSelectedId (2, juce::sendNotificationSync);
    mouse.drag (Access::firstBlendDial (preview), { 40.0f, 40.0f }, { 40.0f, 0.0f });
    EXPECT_NE (Access::firstBlendDial (preview).getValue(), 0.5);
    EXPECT_EQ (Access::statusLabel (preview).getText(), "Mode: Multiply. Multiplies Audio 1 by Audio 2.");
    EXPECT_EQ (Access::page (preview), 0);
    EXPECT_EQ (toggles, 1);
}

TEST_F (PhonePreview, EveryLabelShowsItsWholeTextInTheEditorsFont)
{
    // In the editor the preview inherits the editor's 14-point font.
    ZantoriaPluginEditor::PluginLookAndFeel editorLookAndFeel;
    // The editor's look-and-feel is set directly on the preview, as the preview would inherit it
    // inside the editor.
    preview.setLookAndFeel (&editorLookAndFeel);
    editortest::OnDesktop onDesktop (preview);
    editortest::Mouse mouse;

    // Visits MOD and then BLEND, so each page's visible direct child labels are checked and the
    // preview ends on its starting page.
    for (auto* tab : { &Access::modTab (preview), &Access::blendTab (preview) })
    {
        mouse.clickCentre (*tab);
        for (auto* child : preview.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
                EXPECT_EQ (shownText (*label), label->getText()) << "on the " << tab->getButtonText() << " page";
    }

    // Detaches the look-and-feel before the local object is destroyed, because the fixture's
    // preview outlives it.
    preview.setLookAndFeel (nullptr);
}

TEST (PhonePreviewInTheEditor, CombosShowTheirTextInThePaletteOfEachToggle)
{
    // Sets this variable for the test's scope before the editor rig is built, and the rig's access
    // then gives the phone preview.
    editortest::ScopedEnvironment phoneLayout ("QX_PREVIEW_IPHONE", "1");

    // From either theme, one click of the theme button each way.
    for (const auto* first : { &lightPalette, &darkPalette })
    {
        SCOPED_TRACE (first->isDark ? "from dark" : "from light");
        editortest::ScopedPalette palette (*first);
        editortest::EditorRig rig;
        auto& preview = rig.access().phonePreview();
        auto& modeCombo = Access::modeCombo (preview);
        editortest::OnDesktop onDesktop (*rig.editor);
        editortest::Mouse mouse;

        // Starting theme, the other one, then the start again: one click each way.
        const ThemePalette* const shown[] { first, first == &darkPalette ? &lightPalette : &darkPalette, first };
        for (size_t step = 0; step < std::size (shown); ++step)
        {
            if (step > 0)
                mouse.clickCentre (Access::themeButton (preview));
            const auto* expected = shown[step];
            // ASSERT ends the whole test on a wrong palette, because every later check in the step
            // would compare against the wrong colours.
            ASSERT_EQ (currentPalette.load(), expected);
            const char* theme = expected->isDark ? "dark" : "light";

            // The label is looked up again on each step, because the combo box replaces it when
            // its look changes.
            for (auto* combo : Access::combos (preview))
                EXPECT_EQ (textLabelOf (*combo).findColour (juce::Label::textColourId), expected->mainText)
                    << combo->getText() << " in " << theme;

            // As drawn: the mode's name has strokes in the main text, beside it the control fill.
            const auto image = editortest::snapshot (preview);
            // Label bounds are relative to the combo box; adding the box's position puts them in
            // the preview's coordinates used by the snapshot.
            const auto textArea = textLabelOf (modeCombo).getBounds() + modeCombo.getPosition();
            // Passes if at least one pixel in the text area has every channel within 8 of the main
            // text colour.
            EXPECT_LE (nearestTo (image, textArea, expected->mainText), 8) << theme;
            // 40 px left of the box's right edge, at its vertical centre, a point beside the
            // mode's name.
            EXPECT_EQ (image.getPixelAt (modeCombo.getRight() - 40, modeCombo.getBounds().getCentreY()),
                       expected->controlFill) << theme;
        }
    }
}
