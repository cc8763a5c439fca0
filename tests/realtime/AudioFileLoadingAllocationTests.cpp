#include "AllocationCounter.h"
#include "editor/AudioFileFixtures.h"

#include "editor/panels/AudioTabComponent.h"

#include <gtest/gtest.h>

// What loading an audio file costs follows what the file holds, not what its header claims:
// a few small files that claim hundreds of megabytes of audio each.
TEST (AudioFileLoading, AHeaderThatClaimsTooMuchCostsNoMoreThanTheFileHolds)
{
    constexpr std::size_t fewMegabytes = 4u << 20;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    AudioTabComponent tab (formats);
    audiofiles::TemporaryFolder base;

    for (const auto& c : audiofiles::filesClaimingMoreThanTheyHold())
    {
        const auto file = base / c.name;
        c.write (file);

        ScopedAllocationCounter counter;
        tab.loadFile (file);
        EXPECT_LT (counter.bytes(), fewMegabytes) << c.name << " (" << file.getSize() << " bytes)";
    }
}
