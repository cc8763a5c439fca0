/*
 * Renders WaveformDisplayComponent into images with editortest::snapshot and checks single pixels:
 * the background outside the drawing area, the waveform colour inside a full-scale band, and the
 * playhead's column, brightness and height for several positions and buffer states. The fixture
 * registers basic formats, attaches a LookAndFeel_V4 carrying the light palette's window
 * background, and sizes the view to 208 by 100. Tests switch palettes with usePalette before each
 * snapshot, because the colour is only read when the view paints.
 */
#include "EditorTestSupport.h"

#include "editor/ThemePalette.h"
#include "editor/panels/WaveformDisplayComponent.h"

#include <gtest/gtest.h>

namespace
{
// 208 x 100: the drawing area inside the 4-px margin is (4, 4, 200, 92).
constexpr int kWidth = 208;
constexpr int kHeight = 100;
// A row well above the middle, where a silent waveform draws its flat line.
constexpr int kQuietRow = 20;

// Each TEST_F gets a fresh fixture, so a buffer or playhead set in one test never reaches another.
class WaveformView : public ::testing::Test
{
protected:
    WaveformView()
    {
        formats.registerBasicFormats();
        usePalette (lightPalette);
        view.setLookAndFeel (&lookAndFeel);
        view.setSize (kWidth, kHeight);
    }

    // Clears the view's pointer to the look-and-feel member before the members are destroyed.
    ~WaveformView() override { view.setLookAndFeel (nullptr); }

    // The window background as the editor's look-and-feel carries it.
    void usePalette (const ThemePalette& palette)
    {
        lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, palette.windowBackground);
    }

    // One channel of zeros; with 0 samples it gives the empty buffer used below.
    static juce::AudioBuffer<float> silence (int samples)
    {
        juce::AudioBuffer<float> b (1, samples);
        b.clear();
        return b;
    }

    // The column of the brightest pixel in a row inside the drawing area.
    static int brightestColumn (const juce::Image& image, int row)
    {
        // Brightness is never negative, so column 4 always takes the first lead, and the strict
        // comparison keeps the leftmost column on ties. The scan covers 4..203, the drawing area's
        // columns.
        int best = -1;
        float bestBrightness = -1.0f;
        for (int x = 4; x < kWidth - 4; ++x)
        {
            const float brightness = image.getPixelAt (x, row).getPerceivedBrightness();
            if (brightness > bestBrightness)
            {
                bestBrightness = brightness;
                best = x;
            }
        }
        return best;
    }

    static bool isWaveformColour (juce::Colour c)
    {
        // Matches pixels with low red and high green and blue, so background and playhead pixels
        // do not count.
        return c.getRed() < 0x40 && c.getGreen() > 0xa0 && c.getBlue() > 0xe0;
    }

    juce::AudioFormatManager formats;
    juce::LookAndFeel_V4 lookAndFeel;
    // Declared after formats, so the manager already exists when the view is built with it.
    WaveformDisplayComponent view { formats };
};
} // namespace

TEST_F (WaveformView, BackgroundIsTheThemesWindowColourDarkened)
{
    struct Case { const ThemePalette* palette; juce::uint32 expected; };
    // Expected ARGB of a background pixel for each palette, checked both before and after a buffer
    // is loaded.
    const Case cases[] { { &lightPalette, 0xffc4c4c4 }, { &darkPalette, 0xff262f34 } };

    for (const auto& c : cases)
    {
        usePalette (*c.palette);
        for (const bool withWaveform : { false, true })
        {
            if (withWaveform)
                view.setBuffer (silence (44100), 44100.0);
            const auto image = editortest::snapshot (view);
            // Outside the drawing area and the outline, and away from the message text.
            for (const auto point : { juce::Point<int> (2, 2), juce::Point<int> (kWidth - 3, kHeight - 3), juce::Point<int> (10, 90) })
                EXPECT_EQ (image.getPixelAt (point.x, point.y).getARGB(), c.expected)
                    << (c.palette->isDark ? "dark" : "light") << (withWaveform ? ", waveform" : ", empty") << " at " << point.toString();
        }
    }
}

TEST_F (WaveformView, DrawsTheWaveformInItsOwnColourInEitherTheme)
{
    // Full-scale alternation: the drawn band covers nearly the whole height.
    juce::AudioBuffer<float> square (1, 44100);
    for (int i = 0; i < square.getNumSamples(); ++i)
        square.setSample (0, i, i % 2 == 0 ? 0.9f : -0.9f);
    // The buffer is set once and stays loaded while only the palette changes.
    view.setBuffer (square, 44100.0);

    for (const auto* palette : { &lightPalette, &darkPalette })
    {
        usePalette (*palette);
        const auto image = editortest::snapshot (view);
        // Column 60 on the middle row and (150, 30) near the top both fall inside the band drawn
        // for ±0.9.
        EXPECT_EQ (image.getPixelAt (60, kHeight / 2).getARGB(), WaveformDisplayComponent::waveformColour);
        EXPECT_EQ (image.getPixelAt (150, 30).getARGB(), WaveformDisplayComponent::waveformColour);
    }
}

TEST_F (WaveformView, PlayheadStandsAtItsFractionOfTheWidthFromJustAboveZeroToOne)
{
    usePalette (darkPalette);
    view.setBuffer (silence (44100), 44100.0);
    // Brightness of the dark palette's background, the reference for cases without a playhead.
    const float background = juce::Colour (0xff262f34).getPerceivedBrightness();

    // x = 4 + 200 * position; the 1.5-px line covers the two columns either side of x.
    struct Case { double position; int column; };
    // Worked through x = 4 + 200 * position: 0.5 gives 104, 1.0 gives 204, 0.005 gives 5. A column
    // of -1 means no playhead should be drawn.
    const Case cases[] { { 0.5, 104 }, { 1.0, 204 }, { 0.005, 5 }, { 0.0, -1 }, { 1.2, -1 }, { -0.3, -1 } };

    for (const auto& c : cases)
    {
        view.setPlayheadPosition (c.position);
        const auto image = editortest::snapshot (view);
        const int column = brightestColumn (image, kQuietRow);
        const auto pixel = image.getPixelAt (column, kQuietRow);

        if (c.column < 0)
        {
            EXPECT_NEAR (pixel.getPerceivedBrightness(), background, 0.01f) << "position " << c.position << ": no playhead";
            continue;
        }
        // Either column of the two the line covers may be the brightest.
        EXPECT_TRUE (column == c.column || column == c.column - 1) << "position " << c.position << ": column " << column;
        EXPECT_GT (pixel.getPerceivedBrightness(), 0.7f) << "position " << c.position;
        // The line spans the drawing area's height.
        EXPECT_GT (image.getPixelAt (column, 5).getPerceivedBrightness(), 0.7f);
        EXPECT_GT (image.getPixelAt (column, kHeight - 6).getPerceivedBrightness(), 0.7f);
    }
}

TEST_F (WaveformView, AnEmptyBufferShowsNoWaveformButKeepsThePlayhead)
{
    usePalette (darkPalette);
    view.setBuffer (silence (0), 44100.0);
    view.setPlayheadPosition (0.5);
    const auto image = editortest::snapshot (view);

    // ASSERT stops at the first waveform-coloured pixel, so a failure reports only one position.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_FALSE (isWaveformColour (image.getPixelAt (x, y))) << x << ", " << y;

    const int column = brightestColumn (image, kQuietRow);
    // Position 0.5 over an empty buffer still lands on 104, or the column left of it.
    EXPECT_TRUE (column == 103 || column == 104) << column;
}

TEST_F (WaveformView, BeforeAnyBufferThereIsNoPlayhead)
{
    usePalette (darkPalette);
    view.setPlayheadPosition (0.5);
    const auto image = editortest::snapshot (view);
    // setBuffer is never called, so the column where 0.5 would draw keeps the dark background.
    EXPECT_EQ (image.getPixelAt (104, kQuietRow).getARGB(), 0xff262f34u);
}
