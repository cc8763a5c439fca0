#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The blend panel's settings card: the colour theme switch and the manual link.
class SettingsViewComponent : public juce::Component
{
public:
    SettingsViewComponent();
    ~SettingsViewComponent() override;

    // Fired by the theme button; the view does not switch the theme itself.
    std::function<void()> onToggleTheme;

    void setCardLayout (int newCardHeight);
    // Names the theme in force on the button and recolours the link.
    void applyTheme();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton themeButton;
};
