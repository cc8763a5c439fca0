// The level meter: its per-tick update (instant rise, a fall keeping 82 % of the distance)
// and its bar on the -60..0 dB scale, at the panel's 18 x 75 px (inner area 14 x 71 from (2, 2)).

#include "EditorTestSupport.h"

#include "editor/ThemePalette.h"
#include "editor/panels/LevelMeterComponent.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// The update is a couple of float operations per tick.
constexpr float kFloatTolerance = 1e-6f;

juce::Image paintedMeter (float level, int width = 18, int height = 75)
{
    LevelMeterComponent meter;
    meter.setSize (width, height);
    meter.level = level;
    return editortest::snapshot (meter);
}

bool hasAccent (const juce::Image& image)
{
    const auto accent = currentPalette.load()->accent;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == accent)
                return true;
    return false;
}
} // namespace

TEST (LevelMeterComponent, FallsKeepingEightyTwoPercentPerTickAndRisesAtOnce)
{
    LevelMeterComponent meter;
    meter.update (1.0f);
    EXPECT_EQ (meter.level, 1.0f);

    for (const float expected : { 0.82f, 0.6724f, 0.551368f, 0.45212176f })
    {
        meter.update (0.0f);
        EXPECT_NEAR (meter.level, expected, kFloatTolerance);
    }

    // Falling toward a lower non-zero value keeps 82 % of the distance to it.
    meter.update (0.2f);
    EXPECT_NEAR (meter.level, 0.2f + (0.45212176f - 0.2f) * 0.82f, kFloatTolerance);

    meter.update (1.0f);
    EXPECT_EQ (meter.level, 1.0f);

    // A value equal to the level is taken as it is.
    meter.update (1.0f);
    EXPECT_EQ (meter.level, 1.0f);
}

TEST (LevelMeterComponent, ClampsToZeroToFourAndNeverSticksOnANonNumber)
{
    struct Case { float in; float level; };
    const Case cases[] = {
        { 7.0f, 4.0f },
        { std::numeric_limits<float>::infinity(), 4.0f },
        { -0.5f, 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
    {
        LevelMeterComponent meter;
        meter.update (c.in);
        EXPECT_EQ (meter.level, c.level) << c.in;
    }

    // A peak that is not a number counts as silence: the meter falls and keeps working.
    LevelMeterComponent meter;
    meter.update (1.0f);
    meter.update (std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR (meter.level, 0.82f, kFloatTolerance);
    meter.update (0.5f);
    EXPECT_NEAR (meter.level, 0.5f + (0.82f - 0.5f) * 0.82f, kFloatTolerance);
}

TEST (LevelMeterComponent, UpdateRepaintsEveryTick)
{
    struct CountingMeter : LevelMeterComponent
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            LevelMeterComponent::paint (g);
        }
        int paints = 0;
    };

    CountingMeter meter;
    meter.setSize (18, 75);
    editortest::OnDesktop onDesktop (meter);
    editortest::pumpMessages (50);

    for (int tick = 0; tick < 3; ++tick)
    {
        const int before = meter.paints;
        meter.update (0.0f); // the same level every time
        EXPECT_TRUE (editortest::pumpUntil ([&] { return meter.paints > before; })) << tick;
    }
}

TEST (LevelMeterComponent, BarHeightFollowsTheDecibelScale)
{
    const auto& palette = *currentPalette.load();

    // Background and outline only.
    for (const float level : { 0.0f, -1.0f, 0.00001f, 0.001f, 0.0005f })
    {
        const auto image = paintedMeter (level);
        EXPECT_EQ (image.getPixelAt (9, 40), palette.controlFill) << level;
        EXPECT_EQ (image.getPixelAt (9, 72), palette.controlFill) << level;
        EXPECT_FALSE (hasAccent (image)) << level;
    }

    // 0 dB and anything up to the clamp fill the whole inner height.
    for (const float level : { 1.0f, 2.5f, 4.0f })
    {
        const auto image = paintedMeter (level);
        for (const int y : { 3, 40, 71 })
            EXPECT_EQ (image.getPixelAt (9, y), palette.accent) << level << " row " << y;
        EXPECT_EQ (image.getPixelAt (9, 0), palette.controlOutline);
    }

    // 0.5 is -6.02 dB: 0.8997 of the 71 inner pixels, a bar from y = 9.12 to the bottom at 73.
    const auto half = paintedMeter (0.5f);
    EXPECT_EQ (half.getPixelAt (9, 11), palette.accent);
    EXPECT_EQ (half.getPixelAt (9, 72), palette.accent);
    EXPECT_EQ (half.getPixelAt (9, 7), palette.controlFill);

    // 0.1 is -20 dB: two thirds, from y = 2 + 71 / 3 = 25.67.
    const auto tenth = paintedMeter (0.1f);
    EXPECT_EQ (tenth.getPixelAt (9, 27), palette.accent);
    EXPECT_EQ (tenth.getPixelAt (9, 24), palette.controlFill);
}

TEST (LevelMeterComponent, ATinyMeterDrawsNoBar)
{
    EXPECT_FALSE (hasAccent (paintedMeter (1.0f, 3, 75)));
    EXPECT_FALSE (hasAccent (paintedMeter (1.0f, 18, 3)));
}
