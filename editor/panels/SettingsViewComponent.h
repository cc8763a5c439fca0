#pragma once

#include "editor/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The blend panel's settings card: the colour theme switch and the manual link.
class SettingsViewComponent : public juce::Component
{
public:
    // The online manual. A fixed address: JUCE opens links through a shell command on
    // Linux, so nothing user-supplied may ever reach it.
    static constexpr const char* manualUrl = "https://www.gorvane-audio.com/zantoria/manual";

    SettingsViewComponent();
    ~SettingsViewComponent() override;

    // Fired by the theme button; the view does not switch the theme itself.
    std::function<void()> onToggleTheme;

    // The card's height; the card spans the view's width.
    void setCardLayout (int newCardHeight);
    // Names the theme in force on the button and recolours the link.
    void applyTheme();

    void paint (juce::Graphics& g) override;
    void resized() override;

    int cardHeight = 0;
    juce::Rectangle<int> cardBounds;
    juce::Label themeLabel;
    juce::TextButton themeButton;
    juce::Label manualLabel;
    juce::HyperlinkButton manualLink;

private:
    void styleLabel (juce::Label& label, const juce::String& text);
    static void drawCard (juce::Graphics& g, const ThemePalette& palette, juce::Rectangle<int> card,
                          const juce::String& title);
    static juce::String themeName();
};
