/*
 * Lays out a fixed-size, two-page control surface: a blend page of dial cards and meters, and a
 * modulator page with a 16-step grid. A top bar switches between the pages and carries the mode
 * and theme controls. The constructor sets every control to a neutral value, adds it, hides the
 * controls of the page not shown, and sets the design size. resized lays out the page in force and
 * stores each card's rectangle in a member, and paint draws those cards behind the controls.
 * Colours are read from currentPalette on each paint, so a theme switch shows on the next repaint.
 * In the constructor, only the two tab buttons and the theme button get click handlers.
 */
#include "editor/panels/IPhoneBlendPrototype.h"

#include "editor/LookAndFeels.h"
#include "editor/ThemePalette.h"

void IPhoneBlendPrototype::FlatDotLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                                                 float sliderPos, float rotaryStartAngle,
                                                                 float rotaryEndAngle, juce::Slider&)
{
    // The slider itself is not consulted; the knob is drawn from its geometry and position alone.
    drawFlatDotKnob (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
}

namespace
{
// The shared palette pointer is read atomically on each call, so every paint uses whichever theme
// is current at that moment.
const ThemePalette& palette() { return *currentPalette.load(); }

void setUpLabel (juce::Label& label, const juce::String& text,
                 juce::Justification justification = juce::Justification::centred)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
}
} // namespace

IPhoneBlendPrototype::IPhoneBlendPrototype()
{
    // Item IDs start at 1, so ID 1 is "Math: Multiply", bars ID 3 is "4" and div ID 3 is "16".
    modeCombo.addItemList ({ "Math: Multiply", "Vocoder", "Sidechain Comp", "FreqSplice", "Spectral Gate" }, 1);
    modeCombo.setSelectedId (1, juce::dontSendNotification);
    barsCombo.addItemList ({ "1", "2", "4" }, 1);
    barsCombo.setSelectedId (3, juce::dontSendNotification);
    divCombo.addItemList ({ "4", "8", "16" }, 1);
    divCombo.setSelectedId (3, juce::dontSendNotification);

    // Radio group 1 makes clicking one tab turn the other off; the blend tab starts on.
    for (auto* tab : { &blendTab, &modTab })
    {
        tab->setClickingTogglesState (true);
        tab->setRadioGroupId (1);
    }
    blendTab.setToggleState (true, juce::dontSendNotification);
    blendTab.onClick = [this] { setPage (0); };
    modTab.onClick = [this] { setPage (1); };

    // The click only forwards to onToggleTheme; neither the palette nor the button text changes
    // here.
    themeButton.onClick = [this]
    {
        if (onToggleTheme)
            onToggleTheme();
    };
    updateThemeButtonText();

    // All fifteen dials share flatDotLookAndFeel. The destructor clears it on this same set, so a
    // dial added here must be cleared there too.
    juce::Slider* dials[] { &blendDials[0], &blendDials[1], &blendDials[2], &blendDials[3], &blendDials[4],
                            &volDial, &clipDial, &toneDials[0], &toneDials[1], &toneDials[2],
                            &mixDials[0], &mixDials[1], &mixDials[2], &mixDials[3], &smoothingDial };
    for (auto* dial : dials)
    {
        dial->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        dial->setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // An interval of 0.0 makes the dial continuous between 0 and 1.
        dial->setRange (0.0, 1.0, 0.0);
        dial->setValue (0.5, juce::dontSendNotification);
        dial->setLookAndFeel (&flatDotLookAndFeel);
    }

    // The meters use the default look and a fixed value of 0.4; nothing in this file updates them.
    for (auto& meter : meters)
    {
        meter.setSliderStyle (juce::Slider::LinearBarVertical);
        meter.setRange (0.0, 1.0);
        meter.setValue (0.4, juce::dontSendNotification);
        meter.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    }

    // Each loop runs over the label array's size and indexes these name lists, so a list must have
    // at least that many entries.
    const char* blendNames[] { "Balance", "Tilt", "Drive", "DC Off", "Rectify" };
    for (size_t i = 0; i < blendLabels.size(); ++i)
        setUpLabel (blendLabels[i], blendNames[i]);
    const char* meterNames[] { "A1", "A2", "Out" };
    for (size_t i = 0; i < meterLabels.size(); ++i)
    {
        setUpLabel (meterLabels[i], meterNames[i]);
        // Only 24 px wide: the text gets all of them, not what a label's usual 5-px side
        // margins leave ("Out" would turn into an ellipsis).
        meterLabels[i].setBorderSize ({ 1, 0, 1, 0 });
    }
    setUpLabel (volLabel, "Vol");
    setUpLabel (clipLabel, "Clip");
    const char* toneNames[] { "Low Cut", "Warmth", "Hi Cut" };
    for (size_t i = 0; i < toneLabels.size(); ++i)
        setUpLabel (toneLabels[i], toneNames[i]);
    const char* mixNames[] { "FX", "Sig 1", "Sig 2", "Morph" };
    for (size_t i = 0; i < mixLabels.size(); ++i)
        setUpLabel (mixLabels[i], mixNames[i]);
    setUpLabel (statusLabel, "Mode: Multiply. Multiplies Audio 1 by Audio 2.", juce::Justification::centredLeft);
    setUpLabel (lengthLabel, "Length:");
    setUpLabel (barsLabel, "Bars");
    setUpLabel (divLabel, "Div");
    setUpLabel (smoothingLabel, "Smoothing", juce::Justification::centredRight);

    for (auto* c : std::initializer_list<juce::Component*> { &previousModeButton, &modeCombo, &nextModeButton,
                                                             &directionButton, &randomButton, &themeButton, &blendTab, &modTab })
        addAndMakeVisible (c);
    for (size_t i = 0; i < blendDials.size(); ++i)
    {
        addAndMakeVisible (blendDials[i]);
        addAndMakeVisible (blendLabels[i]);
    }
    for (size_t i = 0; i < meters.size(); ++i)
    {
        addAndMakeVisible (meters[i]);
        addAndMakeVisible (meterLabels[i]);
    }
    for (auto* c : std::initializer_list<juce::Component*> { &volDial, &clipDial, &volLabel, &clipLabel })
        addAndMakeVisible (c);
    for (size_t i = 0; i < toneDials.size(); ++i)
    {
        addAndMakeVisible (toneDials[i]);
        addAndMakeVisible (toneLabels[i]);
    }
    for (size_t i = 0; i < mixDials.size(); ++i)
    {
        addAndMakeVisible (mixDials[i]);
        addAndMakeVisible (mixLabels[i]);
    }
    for (auto* c : std::initializer_list<juce::Component*> { &statusLabel, &sequencerOnButton, &shiftLeftButton, &clearButton,
                                                             &shiftRightButton, &stepRandomButton, &barsCombo, &divCombo,
                                                             &lengthLabel, &barsLabel, &divLabel, &smoothingDial, &smoothingLabel })
        addAndMakeVisible (c);

    repaint();
    // Hides the modulator controls before the first layout so that only one page is visible.
    updatePageVisibility();
    // Setting the size triggers resized, which gives every control its first bounds.
    setSize (designWidth, designHeight);
}

IPhoneBlendPrototype::~IPhoneBlendPrototype()
{
    // The look-and-feel must not outlive its use: the dials let go of it first.
    for (auto* dial : { &volDial, &clipDial, &smoothingDial })
        dial->setLookAndFeel (nullptr);
    for (auto& dial : blendDials)
        dial.setLookAndFeel (nullptr);
    for (auto& dial : toneDials)
        dial.setLookAndFeel (nullptr);
    for (auto& dial : mixDials)
        dial.setLookAndFeel (nullptr);
}

void IPhoneBlendPrototype::updateThemeButtonText()
{
    // The button names the theme a click switches to: it reads "Light" while the dark palette is
    // current.
    themeButton.setButtonText (currentPalette.load() == &darkPalette ? "Light" : "Dark");
    repaint();
}

//==============================================================================
void IPhoneBlendPrototype::setPage (int newPage)
{
    // Re-selecting the current tab does nothing.
    if (newPage == page)
        return;

    page = newPage;
    updatePageVisibility();
    // The size has not changed, so resized is called directly to lay out the new page's controls.
    resized();
    repaint();
}

void IPhoneBlendPrototype::updatePageVisibility()
{
    // Any page other than 0 is treated as the modulator page.
    const bool blendPage = page == 0;

    for (size_t i = 0; i < blendDials.size(); ++i)
    {
        blendDials[i].setVisible (blendPage);
        blendLabels[i].setVisible (blendPage);
    }
    for (size_t i = 0; i < meters.size(); ++i)
    {
        meters[i].setVisible (blendPage);
        meterLabels[i].setVisible (blendPage);
    }
    for (auto* c : std::initializer_list<juce::Component*> { &volDial, &clipDial, &volLabel, &clipLabel })
        c->setVisible (blendPage);
    for (size_t i = 0; i < toneDials.size(); ++i)
    {
        toneDials[i].setVisible (blendPage);
        toneLabels[i].setVisible (blendPage);
    }
    for (size_t i = 0; i < mixDials.size(); ++i)
    {
        mixDials[i].setVisible (blendPage);
        mixLabels[i].setVisible (blendPage);
    }

    for (auto* c : std::initializer_list<juce::Component*> { &sequencerOnButton, &shiftLeftButton, &clearButton,
                                                             &shiftRightButton, &stepRandomButton, &barsCombo, &divCombo,
                                                             &lengthLabel, &barsLabel, &divLabel, &smoothingDial, &smoothingLabel })
        c->setVisible (! blendPage);
}

//==============================================================================
void IPhoneBlendPrototype::resized()
{
    // An 8-px margin, a 40-px top bar, then a 6-px gap before the page.
    auto area = getLocalBounds().reduced (8);
    topBarArea = area.removeFromTop (40);
    layoutTopBar (topBarArea);
    area.removeFromTop (6);

    if (page == 0)
        layoutBlendPage (area);
    else
        layoutModPage (area);
}

void IPhoneBlendPrototype::layoutTopBar (juce::Rectangle<int> r)
{
    // Inset 10 by 8, the row is 24 px tall. The left group takes 368 px and the right group 182
    // px, and the space between them is left empty.
    auto row = r.reduced (10, 8);

    previousModeButton.setBounds (row.removeFromLeft (24));
    row.removeFromLeft (2);
    modeCombo.setBounds (row.removeFromLeft (170));
    row.removeFromLeft (2);
    nextModeButton.setBounds (row.removeFromLeft (24));
    row.removeFromLeft (8);
    directionButton.setBounds (row.removeFromLeft (60));
    row.removeFromLeft (8);
    randomButton.setBounds (row.removeFromLeft (70));

    modTab.setBounds (row.removeFromRight (60));
    blendTab.setBounds (row.removeFromRight (60));
    row.removeFromRight (8);
    themeButton.setBounds (row.removeFromRight (54));
}

template <size_t n>
void IPhoneBlendPrototype::layoutDialCard (juce::Rectangle<int> card, std::array<juce::Slider, n>& dials,
                                           std::array<juce::Label, n>& labels)
{
    // n cells of 100 px, centred in the card.
    const int cx = card.getX() + (card.getWidth() - 100 * (int) n) / 2;
    for (int i = 0; i < (int) n; ++i)
    {
        dials[(size_t) i].setBounds (cx + 10 + 100 * i, card.getY() + 22, 80, 80);
        labels[(size_t) i].setBounds (cx + 100 * i, card.getY() + 102, 100, 14);
    }
}

void IPhoneBlendPrototype::layoutBlendPage (juce::Rectangle<int> rest)
{
    // 732 is the width of both card rows: 512 + 8 + 212 on the first row and 312 + 8 + 412 on the
    // second. In an area narrower than that, the cards start at the left edge and run past the
    // right side.
    const int x0 = rest.getX() + juce::jmax ((rest.getWidth() - 732) / 2, 0);

    auto row = rest.removeFromTop (124);
    blendCard = { x0, row.getY(), 512, 124 };
    levelsCard = { x0 + 520, row.getY(), 212, 124 };

    for (int i = 0; i < (int) blendDials.size(); ++i)
    {
        // Five 100-px cells fill 500 of the card's 512 px. The labels start 10 px left of their
        // dials, so each 100-px label is centred under its 80-px dial.
        blendDials[(size_t) i].setBounds (blendCard.getX() + 16 + 100 * i, blendCard.getY() + 22, 80, 80);
        blendLabels[(size_t) i].setBounds (blendCard.getX() + 6 + 100 * i, blendCard.getY() + 102, 100, 14);
    }

    const int lx = levelsCard.getX(), ly = levelsCard.getY() + 22;
    // The third meter has a wider gap before it. Each 24-px label starts 4 px left of its 16-px
    // meter, so it is centred under the meter.
    meters[0].setBounds (lx + 12, ly, 16, 80);
    meters[1].setBounds (lx + 36, ly, 16, 80);
    meters[2].setBounds (lx + 68, ly, 16, 80);
    meterLabels[0].setBounds (lx + 8, ly + 80, 24, 14);
    meterLabels[1].setBounds (lx + 32, ly + 80, 24, 14);
    meterLabels[2].setBounds (lx + 64, ly + 80, 24, 14);

    const int right = levelsCard.getRight(), top = levelsCard.getY();
    // Vol and Clip are stacked at the card's right edge. Each 64-px label starts 12 px left of its
    // 40-px dial, so both share one centre line.
    volDial.setBounds (right - 64, top + 8, 40, 40);
    volLabel.setBounds (right - 76, top + 48, 64, 12);
    clipDial.setBounds (right - 64, top + 60, 40, 40);
    clipLabel.setBounds (right - 76, top + 100, 64, 12);

    rest.removeFromTop (8);
    row = rest.removeFromTop (124);
    toneCard = { x0, row.getY(), 312, 124 };
    mixCard = { x0 + 320, row.getY(), 412, 124 };
    layoutDialCard (toneCard, toneDials, toneLabels);
    layoutDialCard (mixCard, mixDials, mixLabels);

    // The status card starts 8 px below the second row, or less if less height remains; it always
    // keeps its 32-px height.
    statusCard = { x0, rest.getY() + juce::jmin (rest.getHeight(), 8), 732, 32 };
    statusLabel.setBounds (statusCard.getX() + 12, statusCard.getY() + 6, 708, 20);
}

void IPhoneBlendPrototype::layoutModPage (juce::Rectangle<int> rest)
{
    // The modulator page is 522 px wide and is centred in the same way, clamping to the left edge
    // when the area is narrower.
    const int x0 = rest.getX() + juce::jmax ((rest.getWidth() - 522) / 2, 0);

    modulatorCard = { x0, rest.getY(), 522, 188 };
    // The status card sits 8 px below the 188-px modulator card.
    statusCard = { x0, rest.getY() + 196, 522, 32 };
    statusLabel.setBounds (x0 + 12, rest.getY() + 202, 498, 20);

    const int mx = x0, my = modulatorCard.getY() + 24, right = x0 + 522;
    sequencerOnButton.setBounds (mx + 12, my, 44, 24);
    shiftLeftButton.setBounds (mx + 74, my, 24, 24);
    clearButton.setBounds (mx + 102, my, 56, 24);
    shiftRightButton.setBounds (mx + 162, my, 24, 24);
    stepRandomButton.setBounds (right - 82, my, 70, 24);

    // The grid spans the card less 12 px on each side: 498 px wide and 90 px tall, starting below
    // the button row.
    stepGridArea = { mx + 12, my + 30, right - 12 - (mx + 12), 90 };

    const int y = my + 130;
    lengthLabel.setBounds (mx + 12, y, 64, 24);
    barsLabel.setBounds (mx + 80, y, 38, 24);
    barsCombo.setBounds (mx + 118, y, 72, 24);
    divLabel.setBounds (mx + 198, y, 38, 24);
    divCombo.setBounds (mx + 236, y, 72, 24);
    smoothingLabel.setBounds (right - 126, y, 80, 24);
    // The 30-px dial starts 4 px above the 24-px row, so it lines up roughly with the row's
    // centre.
    smoothingDial.setBounds (right - 42, my + 126, 30, 30);
}

//==============================================================================
void IPhoneBlendPrototype::paint (juce::Graphics& g)
{
    g.fillAll (palette().windowBackground);
    // The top bar is drawn as an untitled card.
    drawCard (g, topBarArea, {});

    // Cards of the other page keep their last rectangles, so only the current page's cards are
    // drawn.
    if (page == 0)
    {
        drawCard (g, blendCard, "BLEND");
        drawCard (g, levelsCard, "LEVELS");
        drawCard (g, toneCard, "TONE");
        drawCard (g, mixCard, "MIX");
        drawCard (g, statusCard, {});
    }
    else
    {
        drawCard (g, modulatorCard, "MODULATOR");
        drawCard (g, statusCard, {});
        drawStepCells (g);
    }
}

void IPhoneBlendPrototype::drawStepCells (juce::Graphics& g) const
{
    // Before the first layout, or in a collapsed area, no cells are drawn.
    if (stepGridArea.getWidth() <= 0 || stepGridArea.getHeight() <= 0)
        return;

    const auto& p = palette();
    const auto gx = (float) stepGridArea.getX(), gy = (float) stepGridArea.getY();
    const auto gh = (float) stepGridArea.getHeight();
    // Sixteen cells and fifteen 2-px gaps fill the width.
    const float cellWidth = ((float) stepGridArea.getWidth() - 30.0f) * 0.0625f;
    const int bottom = stepGridArea.getBottom();

    g.setFont (juce::Font (11.0f, juce::Font::plain));
    for (int i = 0; i < 16; ++i)
    {
        const float x = gx + (float) i * (cellWidth + 2.0f);
        // The bottom 12 px of the grid are left for the step numbers.
        const juce::Rectangle<float> cell (x, gy, cellWidth, gh - 12.0f);

        g.setColour (p.controlFill);
        g.fillRoundedRectangle (cell, 2.0f);
        g.setColour (p.controlOutline);
        g.drawRoundedRectangle (cell, 2.0f, 1.0f);

        g.setColour (p.accent.withAlpha (0.55f));
        // Numbers run from 1 to 16. The cell's x and width are truncated to whole pixels for the
        // text area.
        g.drawText (juce::String (i + 1), juce::Rectangle<int> ((int) x, bottom - 12, (int) cellWidth, 12),
                    juce::Justification::centred, true);
    }
}

void IPhoneBlendPrototype::drawCard (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title) const
{
    // Rectangles with no area are skipped, such as cards not yet laid out.
    if (r.getWidth() <= 0 || r.getHeight() <= 0)
        return;

    const auto& p = palette();
    g.setColour (p.panelFill);
    g.fillRoundedRectangle (r.toFloat(), 6.0f);
    g.setColour (p.cardBorder);
    g.drawRoundedRectangle (r.toFloat(), 6.0f, 1.0f);

    if (title.isNotEmpty())
    {
        g.setColour (p.headingText);
        g.setFont (juce::Font (13.0f, juce::Font::bold));
        // The title sits in a 16-px strip 4 px below the card's top. The dials placed 22 px down
        // therefore clear it.
        g.drawText (title, juce::Rectangle<int> (r.getX() + 12, r.getY() + 4, r.getWidth() - 24, 16),
                    juce::Justification::topLeft, true);
    }
}
