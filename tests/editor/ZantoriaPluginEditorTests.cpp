// The editor window: its three layouts, scaling, the theme it applies, the standalone
// transport, state restores from any thread, and combo menus open through a restore or a
// closing.

#include "EditorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

namespace
{
using editortest::EditorRig;
using editortest::ScopedEnvironment;
using editortest::Wrapper;

// True only when the child hangs directly under this parent and is visible, so a page placed
// inside the tabs counts as not shown here even when visible. This is why the blend panel reads as
// hidden in the standalone layout.
bool isShownChild (const juce::Component& parent, const juce::Component& child)
{
    return child.getParentComponent() == &parent && child.isVisible();
}
} // namespace

TEST_F (PluginEditor, EachLayoutHasItsSizeLimitsAspectAndChildren)
{
    // Each row gives a wrapper and a value for the preview variable, where std::nullopt leaves it
    // unset. It also gives the expected design size and the resize limits. The limits follow from
    // the design size: 576 x 457 is 0.8 of 720 x 572 (457.6 cut to 457), 540 x 478 is 0.75 of 720
    // x 638, and the maxima are 2.5 times the design (1800 x 1430, 1800 x 1595), or 3 times for
    // the phone (2400 x 1080).
    struct Case
    {
        const char* name;
        Wrapper wrapper;
        std::optional<const char*> previewVariable;
        int width, height, minWidth, minHeight, maxWidth, maxHeight;
        bool cornerResizer;
    };
    // The rows show that "1" and "yes" select the phone preview while an empty value leaves the
    // plug-in layout, and that the preview wins over the standalone wrapper.
    const Case cases[] = {
        { "plug-in", Wrapper::plugin, std::nullopt, 720, 572, 576, 457, 1800, 1430, false },
        { "plug-in, empty preview variable", Wrapper::plugin, "", 720, 572, 576, 457, 1800, 1430, false },
        { "standalone", Wrapper::standalone, std::nullopt, 720, 638, 540, 478, 1800, 1595, true },
        { "phone preview", Wrapper::plugin, "1", 800, 360, 800, 360, 2400, 1080, true },
        { "phone preview in the standalone app", Wrapper::standalone, "yes", 800, 360, 800, 360, 2400, 1080, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before the rig is built, so the editor reads the variable as it is constructed.
        ScopedEnvironment preview ("QX_PREVIEW_IPHONE", c.previewVariable);
        EditorRig rig (c.wrapper);
        auto& editor = *rig.editor;
        const auto access = rig.access();

        EXPECT_EQ (editor.getWidth(), c.width);
        EXPECT_EQ (editor.getHeight(), c.height);
        EXPECT_TRUE (editor.isResizable());
        // Only the standalone and phone layouts carry a corner resizer; the plug-in layout relies
        // on the host's own resizing.
        EXPECT_EQ (editor.resizableCorner != nullptr, c.cornerResizer);

        auto* constrainer = editor.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minWidth);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minHeight);
        EXPECT_EQ (constrainer->getMaximumWidth(), c.maxWidth);
        EXPECT_EQ (constrainer->getMaximumHeight(), c.maxHeight);
        // The ratio is the design size itself, for example 720 / 572 ≈ 1.2587, so any size the
        // constrainer allows scales the layout without distortion.
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), (double) c.width / (double) c.height);

        // Only the phone rows use a width of 800, so the width alone identifies the layout.
        const bool phone = c.width == 800;
        const bool standalone = ! phone && c.wrapper == Wrapper::standalone;
        EXPECT_EQ (access.previewPhoneLayout(), phone);
        EXPECT_EQ (isShownChild (editor, access.phonePreview()), phone);
        EXPECT_EQ (isShownChild (editor, access.playButton()), standalone);
        EXPECT_EQ (isShownChild (editor, access.loopToggle()), standalone);
        EXPECT_EQ (isShownChild (editor, access.tabs()), standalone);
        // The blend panel is a direct child only in the plug-in layout; in the standalone layout
        // it is a tab page, and isShownChild then reports false.
        EXPECT_EQ (isShownChild (editor, access.blendPanel()), ! phone && ! standalone);
        EXPECT_EQ (isShownChild (editor, access.trackNameLabel()), ! phone && ! standalone);
        // Only the normal layouts hear about restored states.
        EXPECT_EQ ((bool) rig.processor->onStateRestored, ! phone);

        // The preview's theme button switches the theme like the settings view's.
        if (phone)
        {
            // The callback must be wired before it is called, or the call below would throw
            // std::bad_function_call.
            ASSERT_TRUE (access.phonePreview().onToggleTheme != nullptr);
            access.phonePreview().onToggleTheme();
            EXPECT_EQ (currentPalette.load(), &darkPalette);
            EXPECT_EQ (access.lookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), darkPalette.windowBackground);
            // currentPalette is global, so the light palette is put back for the next row and the
            // next test.
            currentPalette.store (&lightPalette);
        }
    }
}

TEST_F (PluginEditor, PluginLayoutPlacesTheTrackNameInFrontOfThePanel)
{
    // Without an argument the rig builds the plug-in layout.
    EditorRig rig;
    const auto access = rig.access();

    EXPECT_EQ (access.blendPanel().getBounds(), juce::Rectangle<int> (0, 0, 720, 572));
    // The label ends at x = 712 (492 + 220), leaving an 8-pixel margin inside the 720-wide panel.
    EXPECT_EQ (access.trackNameLabel().getBounds(), juce::Rectangle<int> (492, 0, 220, 14));
    // A higher child index paints later, so the label draws on top of the panel it overlaps.
    EXPECT_GT (rig.editor->getIndexOfChildComponent (&access.trackNameLabel()),
               rig.editor->getIndexOfChildComponent (&access.blendPanel()));
    EXPECT_EQ (access.trackNameLabel().getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (access.trackNameLabel().findColour (juce::Label::textColourId), juce::Colour (0xff808080));
    // The label stays empty until the host reports a track name.
    EXPECT_TRUE (access.trackNameLabel().getText().isEmpty());

    // The opening notice, whatever the sidechain's state.
    EXPECT_EQ (access.panel().infoText(), "Connect sidechain input for Audio 2");
    // At the editor's 30 Hz poll, 60 ticks keep the notice up for two seconds.
    EXPECT_EQ (access.panel().noticeTicks(), 60);
}

TEST_F (PluginEditor, StandaloneLayoutShowsThePanelAtItsDesignSizeInTheBlendTab)
{
    EditorRig rig (Wrapper::standalone);
    const auto access = rig.access();
    auto& tabs = access.tabs();

    // The transport sits in a 36-pixel strip above the tabs: Play spans x 8 to 78 and Loop spans x
    // 86 to 146.
    EXPECT_EQ (access.playButton().getBounds(), juce::Rectangle<int> (8, 4, 70, 28));
    EXPECT_EQ (access.loopToggle().getBounds(), juce::Rectangle<int> (86, 4, 60, 28));
    // The tabs fill the rest of the window, and 36 + 602 gives the standalone design height of
    // 638.
    EXPECT_EQ (tabs.getBounds(), juce::Rectangle<int> (0, 36, 720, 602));
    EXPECT_EQ (access.playButton().getButtonText(), "Play");
    EXPECT_EQ (access.loopToggle().getButtonText(), "Loop");

    ASSERT_EQ (tabs.getNumTabs(), 3);
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Blend", "Audio 1", "Audio 2" }));
    EXPECT_EQ (tabs.getTabContentComponent (0), &access.blendPanel());
    EXPECT_EQ (tabs.getTabContentComponent (1), &access.audioTab1());
    EXPECT_EQ (tabs.getTabContentComponent (2), &access.audioTab2());
    EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
    // The tab colours come from the palette in force, which here is the light one.
    EXPECT_EQ (tabs.getTabBackgroundColour (0), lightPalette.windowBackground);

    // The panel is laid out for exactly 720 x 572; a tab outline would shrink it.
    EXPECT_EQ (access.blendPanel().getWidth(), 720);
    // The 602-pixel tab area minus the 572-pixel panel leaves 30 pixels for the tab bar. The full
    // 720 width shows that no outline takes pixels from the page.
    EXPECT_EQ (access.blendPanel().getHeight(), 572);

    // The tabs never own their pages: closing the editor destroys each exactly once (ASan).
}

TEST_F (PluginEditor, ScalesTheLayoutUniformlyAboutTheTopLeft)
{
    // The expected scale is the smaller of width / design width and height / design height. At 576
    // x 457, 576/720 = 0.8 and 457/572 ≈ 0.799, so 457/572 wins. At 1000 x 572, 1000/720 ≈ 1.39
    // and 572/572 = 1, so the factor is 1. The standalone design is 720 x 638.
    struct Case { Wrapper wrapper; int width, height; float scale; };
    const Case cases[] = {
        { Wrapper::plugin, 1440, 1144, 2.0f },
        { Wrapper::plugin, 576, 457, 457.0f / 572.0f },
        // A host may impose a size off the ratio: the smaller factor wins, the rest shows background.
        { Wrapper::plugin, 1000, 572, 1.0f },
        { Wrapper::plugin, 720, 1000, 1.0f },
        { Wrapper::standalone, 1440, 1276, 2.0f },
        { Wrapper::standalone, 540, 478, 478.0f / 638.0f },
        // A window without area (a host hiding its view) keeps the layout it had.
        { Wrapper::plugin, 0, 0, 1.0f },
        { Wrapper::plugin, 0, 572, 1.0f },
        { Wrapper::standalone, 0, 0, 1.0f },
        { Wrapper::standalone, 720, 0, 1.0f },
    };

    // Each row gets a fresh rig, so in the rows without area, "the layout it had" is scale 1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        EditorRig rig (c.wrapper);
        auto& editor = *rig.editor;
        const auto access = rig.access();
        // The rows off the ratio and the rows without area reach the layout at the size given.
        editor.setSize (c.width, c.height);

        const auto expected = juce::AffineTransform::scale (c.scale);
        // Children keep their design bounds; only the transform, a plain scale about the origin,
        // enlarges or shrinks them.
        const auto checkPlaced = [&] (juce::Component& child, juce::Rectangle<int> design)
        {
            EXPECT_EQ (child.getBounds(), design);
            EXPECT_EQ (child.getTransform(), expected);
        };

        if (c.wrapper == Wrapper::plugin)
        {
            checkPlaced (access.blendPanel(), { 0, 0, 720, 572 });
            checkPlaced (access.trackNameLabel(), { 492, 0, 220, 14 });
        }
        else
        {
            checkPlaced (access.playButton(), { 8, 4, 70, 28 });
            checkPlaced (access.loopToggle(), { 86, 4, 60, 28 });
            checkPlaced (access.tabs(), { 0, 36, 720, 602 });
        }
    }
}

TEST_F (PluginEditor, AStripOffTheRatioShowsTheWindowBackground)
{
    EditorRig rig;
    rig.editor->setSize (1000, 572);
    // Clearing the opening notice leaves the information line empty, so the probe at (690, 543)
    // lands on bare fill.
    rig.access().blendPanel().showNotice ({}, 0);

    for (const auto* palette : { &lightPalette, &darkPalette })
    {
        currentPalette.store (palette);
        // applyTheme pushes the palette in currentPalette into the look-and-feel, and the snapshot
        // below renders the result.
        rig.editor->applyTheme();
        const auto image = editortest::snapshot (*rig.editor);
        // Right of the panel (which ends at 720), and the panel's own margin.
        EXPECT_EQ (image.getPixelAt (900, 300), palette->windowBackground);
        EXPECT_EQ (image.getPixelAt (5, 300), palette->windowBackground);
        // The header box: its border on the left edge and its fill beside the controls.
        EXPECT_EQ (image.getPixelAt (23, 40), palette->cardBorder);
        EXPECT_EQ (image.getPixelAt (300, 18), palette->panelFill);
        // The information box's fill right of the (empty) line.
        EXPECT_EQ (image.getPixelAt (690, 543), palette->panelFill);
    }
}

TEST_F (PluginEditor, AppliesEveryColourOfTheThemeAndTogglesBack)
{
    using Field = juce::Colour ThemePalette::*;
    // Field is a pointer to a ThemePalette member, so p.*row.field reads the colour that a row
    // names from whichever palette is checked.
    struct Row { int colourId; Field field; };
    // The colour IDs as JUCE numbers them, and the palette colour each one carries.
    const Row rows[] = {
        { 0x1005700, &ThemePalette::windowBackground }, { 0x1000281, &ThemePalette::mainText },
        { 0x1000103, &ThemePalette::mainText },         { 0x1000102, &ThemePalette::mainText },
        { 0x1000a00, &ThemePalette::mainText },         { 0x1006501, &ThemePalette::mainText },
        { 0x1000100, &ThemePalette::controlFill },      { 0x1000101, &ThemePalette::controlFill },
        { 0x1000b00, &ThemePalette::controlFill },      { 0x1000c00, &ThemePalette::controlOutline },
        { 0x1000700, &ThemePalette::panelFill },        { 0x1000600, &ThemePalette::mainText },
        { 0x1000601, &ThemePalette::headingText },      { 0x1000900, &ThemePalette::accent },
    };
    // Highlighted text has no palette field of its own; it is derived from the accent with
    // contrasting (0.8f).
    constexpr int highlightedTextId = 0x1000800;

    EditorRig rig;
    const auto access = rig.access();
    auto& lookAndFeel = access.lookAndFeel();
    const auto panel = access.panel();

    const auto expectTheme = [&] (const ThemePalette& p)
    {
        // The editor must draw with the rig's own look-and-feel object, since the colour checks
        // below read from that object.
        EXPECT_EQ (&rig.editor->getLookAndFeel(), &lookAndFeel);
        for (const auto& row : rows)
            EXPECT_EQ (lookAndFeel.findColour (row.colourId), p.*row.field) << std::hex << row.colourId;
        EXPECT_EQ (lookAndFeel.findColour (highlightedTextId), p.accent.contrasting (0.8f));
        // A colour the theme does not set comes from JUCE's scheme of the same brightness.
        EXPECT_EQ (lookAndFeel.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground),
                   (p.isDark ? juce::LookAndFeel_V4::getDarkColourScheme() : juce::LookAndFeel_V4::getLightColourScheme())
                       .getUIColour (juce::LookAndFeel_V4::ColourScheme::windowBackground));

        // Both combo look-and-feels must carry the combo and popup-menu colours, because each menu
        // draws with its combo's look-and-feel.
        for (juce::LookAndFeel* combo : { static_cast<juce::LookAndFeel*> (&panel.noArrowComboLookAndFeel()),
                                          static_cast<juce::LookAndFeel*> (&panel.roundedComboLookAndFeel()) })
        {
            EXPECT_EQ (combo->findColour (juce::ComboBox::textColourId), p.mainText);
            EXPECT_EQ (combo->findColour (juce::ComboBox::backgroundColourId), p.controlFill);
            EXPECT_EQ (combo->findColour (juce::ComboBox::outlineColourId), p.controlOutline);
            EXPECT_EQ (combo->findColour (juce::PopupMenu::backgroundColourId), p.panelFill);
            EXPECT_EQ (combo->findColour (juce::PopupMenu::textColourId), p.mainText);
            EXPECT_EQ (combo->findColour (juce::PopupMenu::headerTextColourId), p.headingText);
            EXPECT_EQ (combo->findColour (juce::PopupMenu::highlightedBackgroundColourId), p.accent);
            EXPECT_EQ (combo->findColour (juce::PopupMenu::highlightedTextColourId), p.accent.contrasting (0.8f));
        }
        // The mode combo's arrow stands out from the control fill in both themes.
        EXPECT_EQ (panel.roundedComboLookAndFeel().findColour (juce::ComboBox::arrowColourId),
                   p.isDark ? juce::Colour (0xffffffff) : p.mainText);

        // The button text is set both on and off so that a toggled button keeps its readable
        // colours.
        for (juce::LookAndFeel* button : { static_cast<juce::LookAndFeel*> (&panel.arrowButtonLookAndFeel()),
                                           static_cast<juce::LookAndFeel*> (&panel.gearButtonLookAndFeel()) })
        {
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId), p.mainText);
            EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId), p.controlFill);
            EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId), p.controlFill);
        }
        EXPECT_EQ (panel.arrowButtonLookAndFeel().findColour (juce::TextButton::textColourOnId), p.mainText);

        // Widgets read the look-and-feel through their parents.
        EXPECT_EQ (panel.modeCombo().findColour (juce::ComboBox::backgroundColourId), p.controlFill);
        EXPECT_EQ (panel.gearButton().findColour (juce::TextButton::textColourOffId), p.mainText);
        EXPECT_EQ (panel.randomizeButton().findColour (juce::TextButton::buttonColourId), p.controlFill);
    };

    // The fixture starts every test in the light palette.
    expectTheme (lightPalette);

    // The settings view's theme button reaches the editor through the panel.
    ASSERT_TRUE (panel.settingsView().onToggleTheme != nullptr);
    // The settings view's theme button routes through the panel to the editor, and one press
    // switches to dark.
    panel.settingsView().onToggleTheme();
    EXPECT_EQ (currentPalette.load(), &darkPalette);
    expectTheme (darkPalette);

    // Toggling from dark must return to light and restore every light colour.
    rig.editor->toggleTheme();
    EXPECT_EQ (currentPalette.load(), &lightPalette);
    expectTheme (lightPalette);
}

TEST_F (PluginEditor, TheInformationLineTakesEachNewPaletteButTheWarningStaysRed)
{
    EditorRig rig;
    const auto panel = rig.access().panel();
    // The warning colour is fixed and does not come from either palette.
    const juce::Colour warningRed (0xffff4040);
    const juce::String warning ("Warning! No input signal detected on Audio 2.");

    // Dark and back: the text and its countdown stay as they were, only the colour follows.
    const auto expectThroughToggles = [&] (juce::Colour inDark, juce::Colour inLight)
    {
        // Text and countdown are captured before the toggles and compared after each one, so only
        // the colour may change.
        const auto text = panel.infoText();
        const int ticks = panel.noticeTicks();
        // The loop goes dark, then light, so each section ends in the light theme it started from.
        for (const auto& [palette, expected] : { std::pair { &darkPalette, inDark }, std::pair { &lightPalette, inLight } })
        {
            rig.editor->toggleTheme();
            ASSERT_EQ (currentPalette.load(), palette);
            EXPECT_EQ (panel.infoColour(), expected);
            EXPECT_EQ (panel.infoText(), text);
            EXPECT_EQ (panel.noticeTicks(), ticks);
        }
    };

    {
        SCOPED_TRACE ("the opening notice, counting down");
        ASSERT_EQ (panel.infoText(), "Connect sidechain input for Audio 2");
        expectThroughToggles (darkPalette.mainText, lightPalette.mainText);
    }
    {
        SCOPED_TRACE ("the mode's text, standing without a countdown");
        // Mode info is standing text, so its countdown is zero.
        panel.panel.showModeInfo();
        ASSERT_EQ (panel.noticeTicks(), 0);
        expectThroughToggles (darkPalette.mainText, lightPalette.mainText);
    }
    {
        SCOPED_TRACE ("the standing warning");
        panel.panel.setWarningText (warning);
        ASSERT_EQ (panel.infoText(), warning);
        expectThroughToggles (warningRed, warningRed);
    }
    {
        SCOPED_TRACE ("a notice over the stored warning, which returns red when the notice ends");
        // A 60-tick notice hides the stored warning until it expires.
        panel.panel.showNotice ("Steps cleared", 60);
        expectThroughToggles (darkPalette.mainText, lightPalette.mainText);
        // Exactly 60 ticks run out the notice, and the stored warning comes back with its red.
        for (int tick = 0; tick < 60; ++tick)
            panel.tick();
        EXPECT_EQ (panel.infoText(), warning);
        EXPECT_EQ (panel.infoColour(), warningRed);
    }

    // A text put up after the change is in the palette in force.
    rig.editor->toggleTheme();
    panel.panel.showNotice ("Shown in the dark theme", 60);
    EXPECT_EQ (panel.infoColour(), darkPalette.mainText);
}

TEST_F (PluginEditor, StandaloneTransportDrivesTheFilePlayer)
{
    EditorRig rig (Wrapper::standalone);
    const auto access = rig.access();
    auto& processor = *rig.processor;
    // The editor must be on the desktop for synthetic mouse clicks to reach its buttons.
    editortest::OnDesktop onDesktop (*rig.editor);
    editortest::Mouse mouse;

    // Play starts the blended play mode and Stop stops it.
    mouse.clickCentre (access.playButton());
    // Play mode 1 is blended playback of both files; 0 is stopped.
    EXPECT_EQ (processor.playMode.load(), 1);
    EXPECT_EQ (access.playButton().getButtonText(), "Stop");
    mouse.clickCentre (access.playButton());
    EXPECT_EQ (processor.playMode.load(), 0);
    EXPECT_EQ (access.playButton().getButtonText(), "Play");

    // The starting loop setting is read rather than assumed, so the test holds either way.
    const bool loopAtStart = processor.loopPlayback.load();
    EXPECT_EQ (access.loopToggle().getToggleState(), loopAtStart);
    mouse.clickCentre (access.loopToggle());
    EXPECT_EQ (processor.loopPlayback.load(), ! loopAtStart);

    // A tab's own transport: its play mode, and "Play" back on the main button.
    mouse.clickCentre (access.playButton());
    ASSERT_EQ (access.playButton().getButtonText(), "Stop");
    // Tab 1 plays in mode 2 and tab 2 in mode 3.
    for (auto [tab, mode] : { std::pair { &access.audioTab1(), 2 }, std::pair { &access.audioTab2(), 3 } })
    {
        ASSERT_TRUE (tab->onPlay != nullptr && tab->onStop != nullptr && tab->onFileLoaded != nullptr);
        tab->onPlay();
        EXPECT_EQ (processor.playMode.load(), mode);
        // A tab's play mode is not blended, so the main button offers Play again.
        EXPECT_EQ (access.playButton().getButtonText(), "Play");
        tab->onStop();
        EXPECT_EQ (processor.playMode.load(), 0);
    }
}

TEST_F (PluginEditor, TheSettingsThemeButtonSwitchesTheWholeEditorAndTheSavedTheme)
{
    EditorRig rig;
    editortest::OnDesktop onDesktop (*rig.editor);
    editortest::Mouse mouse;
    const auto access = rig.access();
    const auto panel = access.panel();
    auto& themeButton = panel.settingsView().themeButton;

    // The gear button opens the settings view that holds the theme button.
    mouse.clickCentre (panel.gearButton());
    ASSERT_TRUE (themeButton.isShowing());
    // The button names the theme in force.
    EXPECT_EQ (themeButton.getButtonText(), "Light");

    mouse.clickCentre (themeButton);
    EXPECT_EQ (currentPalette.load(), &darkPalette);
    EXPECT_EQ (themeButton.getButtonText(), "Dark");
    EXPECT_EQ (access.lookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), darkPalette.windowBackground);
    // The processor's saved theme follows the switch: 1 stands for dark here and 0 for light
    // below.
    EXPECT_EQ (editortest::savedTheme (*rig.processor), 1);
    // The card is drawn in the dark palette's fill.
    const auto card = panel.settingsView().getBounds();
    // This point lies 20 pixels inside the card's right edge and 100 pixels below its top, so it
    // lands on the card's fill.
    EXPECT_EQ (editortest::snapshot (*rig.editor).getPixelAt (card.getRight() - 20, card.getY() + 100), darkPalette.panelFill);

    // Waiting past the double-click timeout makes the second press a single click again rather
    // than half of a double click.
    juce::Thread::sleep (juce::MouseEvent::getDoubleClickTimeout() + 50);
    mouse.clickCentre (themeButton);
    EXPECT_EQ (currentPalette.load(), &lightPalette);
    EXPECT_EQ (themeButton.getButtonText(), "Light");
    EXPECT_EQ (editortest::savedTheme (*rig.processor), 0);
}

//==============================================================================
namespace
{
// A saved state with distinct sequencer steps and the given theme.
juce::MemoryBlock stateWithSteps (ZantoriaAudioProcessor& processor, float offset, const ThemePalette& theme)
{
    // The palette in force is kept so that writing the state leaves the editor's theme untouched;
    // only restoring the state changes it.
    const auto* previous = currentPalette.load();
    // Step i gets offset + i/32, so every step differs; with offset 0.25, step 3 holds 0.34375.
    for (int i = 0; i < ZantoriaAudioProcessor::numSteps; ++i)
        processor.setStepValue (0, i, offset + (float) i / 32.0f);
    currentPalette.store (&theme);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    currentPalette.store (previous);
    return block;
}
} // namespace

TEST_F (PluginEditor, AStateRestoredOnTheMessageThreadReachesTheEditorAtOnce)
{
    EditorRig rig;
    const auto panel = rig.access().panel();
    const auto state = stateWithSteps (*rig.processor, 0.25f, darkPalette);

    // A restore on the message thread is applied to the components before it returns, with no
    // pumping.
    rig.processor->setStateInformation (state.getData(), (int) state.getSize());

    // 0.25 + 3/32 = 0.34375.
    EXPECT_FLOAT_EQ (panel.stepGrid().getStepValue (3), 0.25f + 3.0f / 32.0f);
    EXPECT_EQ (rig.access().lookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), darkPalette.windowBackground);
}

TEST_F (PluginEditor, AStateRestoredOnAnotherThreadIsHandedToTheMessageThread)
{
    EditorRig rig;
    const auto panel = rig.access().panel();
    const auto state = stateWithSteps (*rig.processor, -0.5f, darkPalette);
    // Zeroed steps make an early application from the host thread visible as a changed value.
    for (int i = 0; i < ZantoriaAudioProcessor::numSteps; ++i)
        rig.processor->setStepValue (0, i, 0.0f);

    // The host's restore runs and is joined before any check, so nothing below races with it.
    std::thread host ([&] { rig.processor->setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();

    // Nothing touched the components on the host's thread.
    EXPECT_FLOAT_EQ (panel.stepGrid().getStepValue (15), 0.0f);
    EXPECT_EQ (rig.access().lookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), lightPalette.windowBackground);

    // pumpUntil runs the message loop until the hand-over lands. Step 15 then reads -0.5 + 15/32 =
    // -0.03125.
    EXPECT_TRUE (editortest::pumpUntil ([&] { return panel.stepGrid().getStepValue (15) == -0.5f + 15.0f / 32.0f; }));
    // The theme arrives in the same hand-over as the steps.
    EXPECT_EQ (rig.access().lookAndFeel().findColour (juce::ResizableWindow::backgroundColourId), darkPalette.windowBackground);
}

TEST_F (PluginEditor, EditorsComeAndGoWhileAnotherThreadRestoresState)
{
    // The processor outlives every editor made in the loop, while the host thread keeps restoring
    // into it.
    auto processor = std::make_unique<ZantoriaAudioProcessor>();
    const auto state = stateWithSteps (*processor, 0.1f, lightPalette);

    std::atomic<bool> running { true };
    std::atomic<int> restores { 0 };
    // The host thread restores without pause, so hand-overs are queued throughout the editors'
    // lives.
    std::thread host ([&]
    {
        while (running.load())
        {
            processor->setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
        }
    });

    // Under the sanitizers a call into a destroyed editor, or a hand-over delivered to one,
    // would be caught here.
    for (int round = 0; round < 25; ++round)
    {
        // Each round builds a new editor on the same processor.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        // Pumping 0, 1 or 2 messages lets the editor die with hand-overs still queued, partly
        // delivered, or just delivered.
        editortest::pumpMessages (round % 3);
        editor.reset();
        // Destroying the editor empties the processor's callback, so later restores find no editor
        // to call.
        EXPECT_FALSE ((bool) processor->onStateRestored);
    }
    // Hand-overs still queued after the last editor has gone are delivered here and must find
    // nothing.
    editortest::pumpMessages (10);

    running.store (false);
    host.join();
    // At least one restore ran, so the loop really overlapped the host thread.
    EXPECT_GT (restores.load(), 0);
}

TEST_F (PluginEditor, ClosingTheEditorEmptiesTheRestoreCallback)
{
    EditorRig rig;
    EXPECT_TRUE ((bool) rig.processor->onStateRestored);
    // Resetting the editor pointer destroys the editor while the processor lives on.
    rig.editor.reset();
    EXPECT_FALSE ((bool) rig.processor->onStateRestored);

    const auto state = stateWithSteps (*rig.processor, 0.0f, darkPalette);
    // A restore with no editor must neither call the emptied callback nor leave a delivery for the
    // pumping below.
    rig.processor->setStateInformation (state.getData(), (int) state.getSize());
    editortest::pumpMessages (10);
}

//==============================================================================
namespace
{
// Pop-up menus appear as separate desktop windows named "menu", and only the visible ones are
// counted.
juce::Array<juce::Component*> menuWindows()
{
    juce::Array<juce::Component*> menus;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->getName() == "menu" && window->isVisible())
            menus.add (window);
    return menus;
}

int countMenuWindows() { return menuWindows().size(); }

// Whether anything on the desktop (the editor's children, pop-up menus) still draws with
// the given look-and-feel.
bool anythingUses (const juce::LookAndFeel& lookAndFeel)
{
    // std::function lets the lambda call itself to walk every descendant.
    std::function<bool (juce::Component&)> uses = [&] (juce::Component& c)
    {
        if (&c.getLookAndFeel() == &lookAndFeel)
            return true;
        for (auto* child : c.getChildren())
            if (uses (*child))
                return true;
        return false;
    };

    auto& desktop = juce::Desktop::getInstance();
    // Each desktop window's tree is searched, which covers both the editor and any open menu.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && uses (*window))
            return true;
    return false;
}
} // namespace

TEST_F (PluginEditor, ThePanelLetsGoOfItsLookAndFeelsAndClosesItsMenusBeforeTheyGo)
{
    EditorRig rig;
    editortest::OnDesktop onDesktop (*rig.editor);
    const auto panel = rig.access().panel();

    editortest::Mouse mouse;
    mouse.clickCentre (panel.modeCombo());
    // The menu opens through the message loop, so the test pumps until exactly one menu window
    // appears.
    ASSERT_TRUE (editortest::pumpUntil ([] { return countMenuWindows() == 1; }));

    const juce::LookAndFeel* lookAndFeels[] = { &panel.flatDotLookAndFeel(), &panel.noArrowComboLookAndFeel(),
                                                &panel.roundedComboLookAndFeel(), &panel.arrowButtonLookAndFeel(),
                                                &panel.gearButtonLookAndFeel() };
    // Each of the five look-and-feels is still in use before the release, so the checks after it
    // have something to prove.
    for (const auto* lookAndFeel : lookAndFeels)
        EXPECT_TRUE (anythingUses (*lookAndFeel));

    // releaseLookAndFeels closes the open menu and detaches all five look-and-feels.
    panel.releaseLookAndFeels();

    // The menu is gone at once, with no pumping, so it cannot draw with a look-and-feel after that
    // look-and-feel is destroyed.
    EXPECT_EQ (countMenuWindows(), 0);
    for (const auto* lookAndFeel : lookAndFeels)
        EXPECT_FALSE (anythingUses (*lookAndFeel));
}

TEST_F (PluginEditor, ClosesWithAComboMenuOpen)
{
    for (auto* combo : { "mode", "bars" })
    {
        SCOPED_TRACE (combo);
        EditorRig rig;
        // windowIsTemporary gives the editor its own desktop window, as a host's view would.
        rig.editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        rig.editor->setVisible (true);
        // Clicks land only once the window is actually showing.
        ASSERT_TRUE (editortest::pumpUntil ([&] { return rig.editor->isShowing(); }));

        // The length combos take clicks only while the modulator is on.
        rig.setRaw (ParamIds::seqEnabled, 1.0f);
        const auto panel = rig.access().panel();
        editortest::Mouse mouse;
        mouse.clickCentre (juce::String (combo) == "mode" ? panel.modeCombo() : panel.barsCombo());
        ASSERT_TRUE (editortest::pumpUntil ([] { return countMenuWindows() == 1; }));

        // As a host closes its view: the window goes with the editor.
        rig.editor.reset();
        // Pumping lets any deferred deletion of the menu window run before the count.
        editortest::pumpMessages (20);
        EXPECT_EQ (countMenuWindows(), 0);
    }
}

TEST_F (PluginEditor, AnOpenComboMenuTakesARestoredThemeAtOnce)
{
    for (auto* comboName : { "mode", "bars", "div" })
    {
        SCOPED_TRACE (comboName);
        EditorRig rig;
        editortest::OnDesktop onDesktop (*rig.editor);
        const auto panel = rig.access().panel();
        // The length combos take clicks only while the modulator is on.
        rig.setRaw (ParamIds::seqEnabled, 1.0f);

        const juce::String name (comboName);
        // Each round opens a different one of the three combos.
        auto& combo = name == "mode" ? panel.modeCombo() : name == "bars" ? panel.barsCombo() : panel.divCombo();
        editortest::Mouse mouse;
        mouse.clickCentre (combo);
        ASSERT_TRUE (editortest::pumpUntil ([] { return countMenuWindows() == 1; }));
        // SafePointer turns null if the menu window is deleted, so menuShows then fails instead of
        // touching a destroyed window.
        juce::Component::SafePointer<juce::Component> menu (menuWindows().getFirst());

        // Inside the menu's outline, above its items: the menu's own background, as the
        // display shows it.
        const auto menuShows = [&] (juce::Colour background)
        {
            return editortest::pumpUntil ([&]
            {
                // Row 1 at the menu's centre lies inside its outline but above the first item, so
                // it shows only the background.
                return menu != nullptr && editortest::pixelOnScreen (*menu, { menu->getWidth() / 2, 1 }) == background;
            });
        };

        // A host restores states on its message thread while the menu stays open. Back and
        // forth twice: the window's first paints, which come when they come, cannot stand in
        // for the repaint each change needs.
        for (const auto* palette : { &darkPalette, &lightPalette, &darkPalette, &lightPalette })
        {
            // Each state carries the palette named for this round.
            const auto state = stateWithSteps (*rig.processor, 0.0f, *palette);
            rig.processor->setStateInformation (state.getData(), (int) state.getSize());
            // The failure message names the palette, because the two dark rounds and the two light
            // rounds are otherwise alike.
            EXPECT_TRUE (menuShows (palette->panelFill)) << (palette->isDark ? "dark" : "light");
            // The restore must repaint the menu without closing it.
            EXPECT_TRUE (combo.isPopupActive());
        }
    }
}
