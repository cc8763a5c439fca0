// The flat drawings of the panel's look-and-feels in both themes, and the editor's fonts.

#include "EditorTestAccess.h"

#include "editor/LookAndFeels.h"
#include "editor/ThemePalette.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// Builds a real processor and a blend panel on it. Member order matters: the panel takes the
// processor's address and the access object wraps the panel, so each must exist before the next is
// built. The access object is how the tests reach the panel's look-and-feels, buttons and combos.
class LookAndFeels : public ::testing::Test
{
protected:
    // Tests switch the global palette with a bare store, so every test ends by putting the light
    // palette back, and the next test starts from the same state.
    void TearDown() override { currentPalette.store (&lightPalette); }

    // Unlike a bare store, this also has the panel apply the palette, for tests that draw the
    // panel's own buttons and combos.
    void useTheme (const ThemePalette& palette)
    {
        currentPalette.store (&palette);
        panel.applyTheme();
    }

    // Cleared to transparent, so any pixel a drawing leaves untouched reads alpha 0, which is how
    // the tests check empty areas.
    static juce::Image blankImage (int width, int height)
    {
        return juce::Image (juce::Image::ARGB, width, height, true);
    }

    ZantoriaAudioProcessor processor;
    BlendComponent panel { &processor };
    BlendComponent::TestAccess access { panel };
};

// Measured clockwise from twelve o'clock, 1.2 pi is 216 degrees (lower left) and 2.8 pi is 504,
// i.e. 144 degrees (lower right), leaving a gap at the bottom.
constexpr float defaultStartAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float defaultEndAngle = juce::MathConstants<float>::pi * 2.8f;

// Draws one knob on a cleared square through the look-and-feel's slider methods, with a default
// slider as the required argument; position is the 0 to 1 proportion along the arc. The
// dynamic_cast to a reference throws std::bad_cast if the look-and-feel has no slider methods.
juce::Image drawKnob (juce::LookAndFeel& lookAndFeel, int size, float position)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    juce::Slider slider;
    dynamic_cast<juce::Slider::LookAndFeelMethods&> (lookAndFeel)
        .drawRotarySlider (g, 0, 0, size, size, position, defaultStartAngle, defaultEndAngle, slider);
    return image;
}

// True only if every pixel has alpha 0; the first inked pixel ends the scan.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST_F (LookAndFeels, KnobIsAFilledCircleWithADotOnTheRotaryArc)
{
    for (const auto* palette : { &lightPalette, &darkPalette })
    {
        SCOPED_TRACE (palette->isDark ? "dark" : "light");
        currentPalette.store (palette);

        // 60 px: radius 26 about (30, 30); the dot (radius 5.7) 18.2 px out, lower left at the
        // start of JUCE's default arc and lower right at its end.
        const auto atStart = drawKnob (access.flatDotLookAndFeel(), 60, 0.0f);
        // Worked for the start: the dot centre is 18.2 px from (30, 30) at 216 degrees, so x = 30
        // - 18.2 * 0.588 = 19.3 and y = 30 + 18.2 * 0.809 = 44.7, inside pixel (19, 44). The end
        // mirrors it to (40.7, 44.7), hence (40, 44).
        const auto atEnd = drawKnob (access.flatDotLookAndFeel(), 60, 1.0f);
        EXPECT_EQ (atStart.getPixelAt (30, 30), palette->controlFill);
        EXPECT_EQ (atStart.getPixelAt (19, 44), palette->accent);
        EXPECT_EQ (atStart.getPixelAt (40, 44), palette->controlFill);
        EXPECT_EQ (atEnd.getPixelAt (40, 44), palette->accent);
        EXPECT_EQ (atEnd.getPixelAt (19, 44), palette->controlFill);
        EXPECT_EQ (atStart.getPixelAt (1, 1).getAlpha(), 0);     // outside the circle
        EXPECT_EQ (atStart.getPixelAt (30, 57).getAlpha(), 0);   // the 4 px margin

        // The 1.5 px outline ring at the top of the circle covers no whole pixel: it blends
        // into the fill, nearer the outline colour.
        const auto ring = atStart.getPixelAt (30, 4);
        // Sum of the absolute red, green and blue differences. An antialiased ring pixel is a
        // blend, so the test can only assert which colour it is nearer to.
        const auto distance = [] (juce::Colour a, juce::Colour b)
        {
            return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
        };
        EXPECT_LT (distance (ring, palette->controlOutline), distance (ring, palette->controlFill));
    }

    // A knob 8 px or smaller has no room inside its margin.
    EXPECT_TRUE (isBlank (drawKnob (access.flatDotLookAndFeel(), 8, 0.5f)));
    // The phone preview's dials draw the same knob.
    auto viaFunction = blankImage (60, 60);
    {
        juce::Graphics g (viaFunction);
        drawFlatDotKnob (g, 0, 0, 60, 60, 0.0f, defaultStartAngle, defaultEndAngle);
    }
    // Compares a pixel inside the start dot, so both paths must put the dot in the same place and
    // in the same colour.
    EXPECT_EQ (viaFunction.getPixelAt (19, 44), drawKnob (access.flatDotLookAndFeel(), 60, 0.0f).getPixelAt (19, 44));
}

TEST_F (LookAndFeels, GearHasEightTeethAndAHole)
{
    for (const auto* palette : { &lightPalette, &darkPalette })
    {
        useTheme (*palette);
        auto& gearButton = access.gearButton();
        // drawButtonText is called on its own, so only what the gear draws in the text step lands
        // on the image, on a transparent ground.
        gearButton.setSize (24, 24); // its size in the header

        auto image = blankImage (24, 24);
        {
            juce::Graphics g (image);
            access.gearButtonLookAndFeel().drawButtonText (g, gearButton, false, false);
        }
        // R = 8 about (12, 12): hole radius 2.72, tooth roots at 4.96.
        EXPECT_EQ (image.getPixelAt (12, 12).getAlpha(), 0);  // the hole
        EXPECT_EQ (image.getPixelAt (15, 12), palette->mainText); // the solid ring
        EXPECT_EQ (image.getPixelAt (18, 12), palette->mainText); // the tooth at 0 degrees
        EXPECT_EQ (image.getPixelAt (11, 18), palette->mainText); // the tooth at 90 degrees
        // Worked: (18, 15) is 6.7 px out at about 27 degrees, between teeth at 0 and 45 degrees
        // (eight teeth evenly spaced), and beyond the 4.96 root.
        EXPECT_EQ (image.getPixelAt (18, 15).getAlpha(), 0);  // the gap after it
        EXPECT_EQ (image.getPixelAt (21, 12).getAlpha(), 0);  // beyond the teeth
    }
}

TEST_F (LookAndFeels, ChevronPointsWhereItsTextSays)
{
    useTheme (darkPalette);
    auto& arrow = access.nextModeButton();
    arrow.setSize (24, 24);

    // The direction comes from the text set just before drawing, so one button serves both cases.
    const auto drawChevron = [&] (const juce::String& text)
    {
        arrow.setButtonText (text);
        auto image = blankImage (24, 24);
        juce::Graphics g (image);
        access.arrowButtonLookAndFeel().drawButtonText (g, arrow, false, false);
        return image;
    };

    // 24 px high: 9 px tall (capped), 4.95 px wide about (12, 12).
    const auto right = drawChevron (">");
    // Worked: 4.95 px wide about x = 12 spans 9.5 to 14.5, so (14, 12) lies at the right chevron's
    // tip and (9, 12) on its open side; the left chevron swaps them.
    EXPECT_GT (right.getPixelAt (14, 12).getAlpha(), 0);
    EXPECT_EQ (right.getPixelAt (9, 12).getAlpha(), 0);
    // The arm's edge pixel is antialiased, so only its colour is compared, with alpha forced to
    // full.
    EXPECT_EQ (right.getPixelAt (9, 7).withAlpha ((juce::uint8) 255), darkPalette.mainText);
    EXPECT_EQ (right.getPixelAt (12, 3).getAlpha(), 0);  // nothing above the 9 px

    const auto left = drawChevron ("<");
    EXPECT_GT (left.getPixelAt (9, 12).getAlpha(), 0);
    EXPECT_EQ (left.getPixelAt (14, 12).getAlpha(), 0);
}

TEST_F (LookAndFeels, ModeComboArrowStandsOutInBothThemesAndFadesWhenDisabled)
{
    auto& combo = access.modeCombo();
    combo.setSize (220, 24);

    const auto drawBox = [&]
    {
        auto image = blankImage (220, 24);
        juce::Graphics g (image);
        access.roundedComboLookAndFeel().drawComboBox (g, 220, 24, false, 0, 0, 0, 0, combo);
        return image;
    };
    // The difference in perceived brightness, on a 0 to 1 scale; exact equality would not hold for
    // the antialiased arrow.
    const auto contrast = [] (juce::Colour a, juce::Colour b) { return std::abs (a.getPerceivedBrightness() - b.getPerceivedBrightness()); };

    for (const auto* palette : { &lightPalette, &darkPalette })
    {
        SCOPED_TRACE (palette->isDark ? "dark" : "light");
        useTheme (*palette);
        combo.setEnabled (true);
        const auto image = drawBox();
        EXPECT_EQ (image.getPixelAt (100, 12), palette->controlFill);
        EXPECT_EQ (image.getPixelAt (0, 12), palette->controlOutline);

        // The V's vertex, 20 px from the right edge, 3 px below the middle row.
        const auto arrowPixel = image.getPixelAt (200, 14);
        EXPECT_GT (contrast (arrowPixel, palette->controlFill), 0.4f);

        // Disabling must lower the arrow's contrast against the fill, compared with the enabled
        // pixel kept from this theme's pass.
        combo.setEnabled (false);
        EXPECT_LT (contrast (drawBox().getPixelAt (200, 14), palette->controlFill), contrast (arrowPixel, palette->controlFill));
    }
    // The dark theme keeps its white arrow.
    EXPECT_GT (drawBox().getPixelAt (200, 14).getPerceivedBrightness(), darkPalette.controlFill.getPerceivedBrightness());
    // The dark palette and the disabled state from the loop's last pass applied to the check
    // above; the panel's combo is enabled again here.
    combo.setEnabled (true);
}

TEST_F (LookAndFeels, LengthCombosUseTheirWholeBoxForTheText)
{
    auto& bars = access.barsCombo();
    bars.setSize (50, 22);
    // The one child is the combo's text label. Inset one pixel on every side of the 50 by 22 box,
    // it takes 48 by 20, with no room kept for an arrow.
    ASSERT_EQ (bars.getNumChildComponents(), 1);
    EXPECT_EQ (bars.getChildComponent (0)->getBounds(), juce::Rectangle<int> (1, 1, 48, 20));
    EXPECT_EQ (bars.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (bars.getNumItems(), 9);
    EXPECT_EQ (bars.getItemText (8), "16");
    EXPECT_EQ (access.divCombo().getNumItems(), 8);

    useTheme (darkPalette);
    auto image = blankImage (50, 22);
    {
        juce::Graphics g (image);
        access.noArrowComboLookAndFeel().drawComboBox (g, 50, 22, false, 0, 0, 0, 0, bars);
    }
    EXPECT_EQ (image.getPixelAt (25, 11), darkPalette.controlFill);
    EXPECT_EQ (image.getPixelAt (0, 11), darkPalette.controlOutline);
    // x = 45 is where a right-hand arrow would sit in a box this size; here it shows plain fill.
    EXPECT_EQ (image.getPixelAt (45, 11), darkPalette.controlFill); // no arrow
}

TEST_F (LookAndFeels, OneFourteenPointFontAndMenusWithoutAParentForTheCombos)
{
    ZantoriaPluginEditor::PluginLookAndFeel editorLookAndFeel;
    juce::TextButton button;
    juce::ComboBox combo;
    juce::Label label;
    label.setFont (juce::Font (30.0f, juce::Font::bold));
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    juce::TabBarButton tab ("tab", bar);

    // The inputs pull away from 14: a 40 px button, a label set to bold 30 and a 60 px tab. A
    // look-and-feel that fell back on any of them would fail.
    for (const auto& font : { editorLookAndFeel.getTextButtonFont (button, 40), editorLookAndFeel.getPopupMenuFont(),
                              editorLookAndFeel.getComboBoxFont (combo), editorLookAndFeel.getLabelFont (label),
                              editorLookAndFeel.getTabButtonFont (tab, 60.0f),
                              access.noArrowComboLookAndFeel().getComboBoxFont (combo),
                              access.noArrowComboLookAndFeel().getPopupMenuFont(),
                              access.roundedComboLookAndFeel().getComboBoxFont (combo),
                              access.roundedComboLookAndFeel().getPopupMenuFont() })
    {
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        EXPECT_EQ (font.getStyleFlags(), juce::Font::plain);
    }

    juce::Component parent;
    const auto options = juce::PopupMenu::Options().withParentComponent (&parent);
    // The editor's look-and-feel passes the parent through. The two combo look-and-feels return
    // none, so JUCE opens those menus as windows of their own on the desktop.
    EXPECT_EQ (editorLookAndFeel.getParentComponentForMenuOptions (options), &parent);
    EXPECT_EQ (access.noArrowComboLookAndFeel().getParentComponentForMenuOptions (options), nullptr);
    EXPECT_EQ (access.roundedComboLookAndFeel().getParentComponentForMenuOptions (options), nullptr);
}
