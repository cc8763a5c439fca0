// The settings card at the panel's design size (674 wide, card 117 high): rows, theme
// button and the manual link (which tests never click: it would start a browser).

#include "EditorFixtures.h"

#include "editor/ThemePalette.h"
#include "editor/panels/SettingsViewComponent.h"
#include "processor/ZantoriaAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// What the editor will install as the theme switch: flip the palette, re-theme the view.
void toggleThemeLikeTheEditor (SettingsViewComponent& view)
{
    // Any palette other than the dark one switches to dark, and dark switches back to light, so
    // repeated calls alternate between the two.
    currentPalette = currentPalette.load() == &darkPalette ? &lightPalette : &darkPalette;
    // The view is re-themed right after the palette changes, because the view does not follow a
    // palette change on its own (see the last test).
    view.applyTheme();
}

using editortest::savedTheme;
} // namespace

TEST (SettingsViewComponent, RowsAndTheManualLink)
{
    // The view reads the palette when it is built, so the palette is set before the view exists.
    editortest::ScopedPalette light (lightPalette);
    SettingsViewComponent view;

    EXPECT_EQ (view.themeLabel.getText(), "Theme:");
    EXPECT_EQ (view.manualLabel.getText(), "Manual:");
    EXPECT_EQ (view.themeButton.getButtonText(), "Light");

    EXPECT_EQ (juce::String (SettingsViewComponent::manualUrl), "https://www.gorvane-audio.com/zantoria/manual");
    // The link's target and its visible text both equal the class constant, so the two cannot
    // drift apart.
    EXPECT_EQ (view.manualLink.getURL().toString (false), SettingsViewComponent::manualUrl);
    EXPECT_EQ (view.manualLink.getButtonText(), SettingsViewComponent::manualUrl);
    EXPECT_EQ (view.manualLink.findColour (juce::HyperlinkButton::textColourId), lightPalette.accent);

    for (auto* child : { (juce::Component*) &view.themeLabel, (juce::Component*) &view.themeButton,
                         (juce::Component*) &view.manualLabel, (juce::Component*) &view.manualLink })
        EXPECT_TRUE (child->isVisible());

    // A view built after the dark palette is set takes both its button text and its link colour
    // from that palette.
    editortest::ScopedPalette dark (darkPalette);
    SettingsViewComponent darkView;
    EXPECT_EQ (darkView.themeButton.getButtonText(), "Dark");
    EXPECT_EQ (darkView.manualLink.findColour (juce::HyperlinkButton::textColourId), darkPalette.accent);
}

TEST (SettingsViewComponent, LayoutAtThePanelSize)
{
    SettingsViewComponent view;
    // The view's own offset (23, 70) never shows in the child bounds, because children are placed
    // relative to the view, and the card starts at (0, 0).
    view.setBounds (23, 70, 674, 450);
    view.setCardLayout (117);

    // Rows sit at y 34 and 66, 32 px apart. Labels are 60 wide from x 20, and the button is 70
    // wide after them. The link runs from x 80 to 654, leaving the same 20 px margin on the right
    // as on the left.
    EXPECT_EQ (view.cardBounds, juce::Rectangle<int> (0, 0, 674, 117));
    EXPECT_EQ (view.themeLabel.getBounds(), juce::Rectangle<int> (20, 34, 60, 22));
    EXPECT_EQ (view.themeButton.getBounds(), juce::Rectangle<int> (80, 34, 70, 22));
    EXPECT_EQ (view.manualLabel.getBounds(), juce::Rectangle<int> (20, 66, 60, 22));
    EXPECT_EQ (view.manualLink.getBounds(), juce::Rectangle<int> (80, 66, 574, 22));

    // A card of no height: the widgets still get their rows.
    view.setCardLayout (0);
    // With height 0 the card bounds are empty, but the rows keep their places, so the widget
    // layout does not depend on the card height.
    EXPECT_TRUE (view.cardBounds.isEmpty());
    EXPECT_EQ (view.manualLink.getBounds(), juce::Rectangle<int> (80, 66, 574, 22));
}

TEST (SettingsViewComponent, DrawsTheCardOnlyAndOnlyWhenItHasASize)
{
    editortest::ScopedPalette dark (darkPalette);
    SettingsViewComponent view;
    view.setSize (674, 450);

    // Before the first card layout nothing is drawn away from the widgets.
    auto image = editortest::snapshot (view);
    // Alpha 0 here means nothing is painted before the first setCardLayout call.
    EXPECT_EQ (image.getPixelAt (400, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (400, 100).getAlpha(), 0);

    view.setCardLayout (117);
    image = editortest::snapshot (view);
    EXPECT_EQ (image.getPixelAt (400, 100), darkPalette.panelFill);
    // The samples at the top row, the left column and row 116 (the last row of the 117-high card)
    // hit the border, while the interior sample at y 100 is the fill.
    EXPECT_EQ (image.getPixelAt (400, 0), darkPalette.cardBorder);
    EXPECT_EQ (image.getPixelAt (0, 60), darkPalette.cardBorder);
    EXPECT_EQ (image.getPixelAt (400, 116), darkPalette.cardBorder);
    // Below the card the panel shows through.
    EXPECT_EQ (image.getPixelAt (400, 200).getAlpha(), 0);
}

TEST (SettingsViewComponent, ThemeButtonWithoutAHandlerChangesNothing)
{
    editortest::ScopedPalette light (lightPalette);
    juce::Component window;
    window.setSize (700, 200);
    SettingsViewComponent view;
    window.addAndMakeVisible (view);
    view.setBounds (10, 10, 674, 150);
    view.setCardLayout (117);
    // The window is put on the desktop so that the simulated click reaches the button.
    editortest::OnDesktop onDesktop (window);

    editortest::Mouse mouse;
    // No onToggleTheme handler is installed, so the click switches neither the palette nor the
    // button text.
    mouse.clickCentre (view.themeButton);

    EXPECT_EQ (currentPalette.load(), &lightPalette);
    EXPECT_EQ (view.themeButton.getButtonText(), "Light");
}

TEST (SettingsViewComponent, ThemeButtonSwitchesThePaletteTheButtonAndTheSavedTheme)
{
    editortest::ScopedPalette light (lightPalette);
    juce::Component window;
    window.setSize (700, 200);
    SettingsViewComponent view;
    window.addAndMakeVisible (view);
    view.setBounds (10, 10, 674, 150);
    view.setCardLayout (117);
    int toggles = 0;
    view.onToggleTheme = [&] {
        ++toggles;
        toggleThemeLikeTheEditor (view);
    };
    editortest::OnDesktop onDesktop (window);
    // The processor is where the saved theme is read back: 1 after the switch to dark, 0 after the
    // switch back to light.
    auto processor = std::make_unique<ZantoriaAudioProcessor>();

    editortest::Mouse mouse;
    mouse.clickCentre (view.themeButton);
    EXPECT_EQ (toggles, 1);
    EXPECT_EQ (currentPalette.load(), &darkPalette);
    EXPECT_EQ (view.themeButton.getButtonText(), "Dark");
    EXPECT_EQ (view.manualLink.findColour (juce::HyperlinkButton::textColourId), darkPalette.accent);
    EXPECT_EQ (savedTheme (*processor), 1);

    // The card repaints in the new palette.
    EXPECT_EQ (editortest::snapshot (view).getPixelAt (400, 100), darkPalette.panelFill);

    // Waiting past the double-click timeout makes the next press a fresh single click rather than
    // the second half of a double-click.
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 100);
    mouse.clickCentre (view.themeButton);
    EXPECT_EQ (toggles, 2);
    EXPECT_EQ (currentPalette.load(), &lightPalette);
    EXPECT_EQ (view.themeButton.getButtonText(), "Light");
    EXPECT_EQ (savedTheme (*processor), 0);
}

TEST (SettingsViewComponent, ButtonFollowsAThemeChangeOnlyWhenReThemed)
{
    // A restored state switches the palette; the button changes when the panel re-themes it.
    editortest::ScopedPalette light (lightPalette);
    SettingsViewComponent view;
    // Storing a palette directly leaves the button text as it was until applyTheme reads the new
    // palette.
    currentPalette = &darkPalette;
    EXPECT_EQ (view.themeButton.getButtonText(), "Light");
    view.applyTheme();
    EXPECT_EQ (view.themeButton.getButtonText(), "Dark");
}
