#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// An 800 x 360 mock-up of the blend panel laid out for a landscape phone screen. Its widgets
// react to the mouse but are bound to nothing; only the theme button and the two page tabs act.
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

    static constexpr int designWidth = 800;
    static constexpr int designHeight = 360;

    // The blend panel's flat knob, for the preview's dials.
    struct FlatDotLookAndFeel : public juce::LookAndFeel_V4
    {
        void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    };

private:
    friend struct IPhoneBlendPrototypeTestAccess;

    void setPage (int newPage);
    void updatePageVisibility();
    void layoutTopBar (juce::Rectangle<int> r);
    void layoutBlendPage (juce::Rectangle<int> rest);
    void layoutModPage (juce::Rectangle<int> rest);
    void drawCard (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title) const;
    void drawStepCells (juce::Graphics& g) const;

    template <size_t n>
    static void layoutDialCard (juce::Rectangle<int> card, std::array<juce::Slider, n>& dials, std::array<juce::Label, n>& labels);

    int page = 0;

    // Top bar
    juce::TextButton previousModeButton { "<" };
    juce::ComboBox modeCombo;
    juce::TextButton nextModeButton { ">" };
    juce::TextButton directionButton { "1 > 2" };
    juce::TextButton randomButton { "Random" };
    juce::TextButton themeButton;
    juce::TextButton blendTab { "BLEND" };
    juce::TextButton modTab { "MOD" };

    // BLEND page
    std::array<juce::Slider, 5> blendDials;
    std::array<juce::Label, 5> blendLabels;
    std::array<juce::Slider, 3> meters;
    std::array<juce::Label, 3> meterLabels;
    juce::Slider volDial, clipDial;
    juce::Label volLabel, clipLabel;
    std::array<juce::Slider, 3> toneDials;
    std::array<juce::Label, 3> toneLabels;
    std::array<juce::Slider, 4> mixDials;
    std::array<juce::Label, 4> mixLabels;

    juce::Label statusLabel;

    // MOD page
    juce::TextButton sequencerOnButton { "On" };
    juce::TextButton shiftLeftButton { "<" };
    juce::TextButton clearButton { "Clear" };
    juce::TextButton shiftRightButton { ">" };
    juce::TextButton stepRandomButton { "Random" };
    juce::ComboBox barsCombo, divCombo;
    juce::Label lengthLabel, barsLabel, divLabel;
    juce::Slider smoothingDial;
    juce::Label smoothingLabel;

    // Written by resized, read by paint.
    juce::Rectangle<int> topBarArea, blendCard, levelsCard, toneCard, mixCard, statusCard, modulatorCard, stepGridArea;

    FlatDotLookAndFeel flatDotLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IPhoneBlendPrototype)
};
