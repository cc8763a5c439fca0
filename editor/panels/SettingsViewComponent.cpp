/*
 * Builds the settings card, with a theme label and button and a manual label and hyperlink at
 * fixed offsets inside a card whose height the owner sets. The button only forwards clicks to
 * onToggleTheme. Its text and the link colour change only when applyTheme runs and reads the
 * palette in force.
 */
#include "editor/panels/SettingsViewComponent.h"

#include "editor/LookAndFeels.h"

SettingsViewComponent::SettingsViewComponent()
{
    styleLabel (themeLabel, "Theme:");

    themeButton.setButtonText (themeName());
    themeButton.onClick = [this] {
        if (onToggleTheme)
            onToggleTheme();
    };
    addAndMakeVisible (themeButton);

    styleLabel (manualLabel, "Manual:");

    manualLink.setURL (juce::URL (manualUrl));
    manualLink.setButtonText (manualUrl);
    manualLink.setJustificationType (juce::Justification::centredLeft);
    manualLink.setFont (editorFont(), false, juce::Justification::centredLeft);
    addAndMakeVisible (manualLink);

    // Gives the link its accent colour from the start, not only after the first theme change.
    applyTheme();
}

SettingsViewComponent::~SettingsViewComponent() = default;

juce::String SettingsViewComponent::themeName()
{
    // Compares palette pointers, so any palette other than the dark one reads "Light".
    return currentPalette.load() == &darkPalette ? "Dark" : "Light";
}

void SettingsViewComponent::styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (editorFont());
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
}

void SettingsViewComponent::setCardLayout (int newCardHeight)
{
    cardHeight = newCardHeight;
    // Called directly because JUCE calls resized only when the bounds change, and a new card
    // height alone does not change them.
    resized();
}

void SettingsViewComponent::applyTheme()
{
    themeButton.setButtonText (themeName());
    manualLink.setColour (juce::HyperlinkButton::textColourId, currentPalette.load()->accent);
    repaint();
}

void SettingsViewComponent::resized()
{
    // The card starts at the view's origin. Until setCardLayout runs it has zero height, though
    // the children are still placed at their offsets.
    cardBounds = { 0, 0, getWidth(), cardHeight };
    const auto x = cardBounds.getX();
    const auto y = cardBounds.getY();

    themeLabel.setBounds (x + 20, y + 34, 60, 22);
    themeButton.setBounds (x + 80, y + 34, 70, 22);
    manualLabel.setBounds (x + 20, y + 66, 60, 22);
    // Starts 80 px in and ends 20 px before the card's right edge.
    manualLink.setBounds (x + 80, y + 66, cardBounds.getWidth() - 100, 22);
}

void SettingsViewComponent::paint (juce::Graphics& g)
{
    drawCard (g, *currentPalette.load(), cardBounds, "SETTINGS AND INFO");
}

void SettingsViewComponent::drawCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> card,
                                      const juce::String& title)
{
    drawTitledCard (g, palette, card, title, 3);
}
