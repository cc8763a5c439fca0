#include "editor/panels/SettingsViewComponent.h"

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
    manualLink.setFont (juce::Font (14.0f, juce::Font::plain), false, juce::Justification::centredLeft);
    addAndMakeVisible (manualLink);

    applyTheme();
}

SettingsViewComponent::~SettingsViewComponent() = default;

juce::String SettingsViewComponent::themeName()
{
    return currentPalette.load() == &darkPalette ? "Dark" : "Light";
}

void SettingsViewComponent::styleLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (14.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (label);
}

void SettingsViewComponent::setCardLayout (int newCardHeight)
{
    cardHeight = newCardHeight;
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
    cardBounds = { 0, 0, getWidth(), cardHeight };
    const auto x = cardBounds.getX();
    const auto y = cardBounds.getY();

    themeLabel.setBounds (x + 20, y + 34, 60, 22);
    themeButton.setBounds (x + 80, y + 34, 70, 22);
    manualLabel.setBounds (x + 20, y + 66, 60, 22);
    manualLink.setBounds (x + 80, y + 66, cardBounds.getWidth() - 100, 22);
}

void SettingsViewComponent::paint (juce::Graphics& g)
{
    drawCard (g, *currentPalette.load(), cardBounds, "SETTINGS AND INFO");
}

void SettingsViewComponent::drawCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> card,
                                      const juce::String& title)
{
    if (card.getWidth() <= 0 || card.getHeight() <= 0)
        return;

    const auto r = card.toFloat();
    g.setColour (palette.panelFill);
    g.fillRoundedRectangle (r, 6.0f);

    g.setColour (palette.cardBorder);
    g.drawRoundedRectangle ({ r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                              juce::jmax (r.getHeight() - 1.0f, 0.0f) },
                            6.0f, 1.0f);

    g.setColour (palette.headingText);
    g.setFont (juce::Font (14.0f, juce::Font::plain));
    g.drawText (title, juce::Rectangle<float> (r.getX() + 10.0f, r.getY() + 3.0f, r.getWidth() - 20.0f, 16.0f),
                juce::Justification::centredLeft, true);
}
