#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// An 800 x 360 mock-up of the blend panel laid out for a landscape phone screen.
class IPhoneBlendPrototype : public juce::Component
{
public:
    IPhoneBlendPrototype();
    ~IPhoneBlendPrototype() override;

    // The theme button's only reaction; set by the editor.
    std::function<void()> onToggleTheme;

    // Names the theme a click switches to, then repaints.
    void updateThemeButtonText();

    void paint (juce::Graphics& g) override;
    void resized() override;
};
