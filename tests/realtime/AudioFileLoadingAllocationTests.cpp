#include "AllocationCounter.h"
#include "editor/AudioFileFixtures.h"

#include "TestSignals.h"
#include "editor/panels/AudioTabComponent.h"

#include <gtest/gtest.h>

// What loading an audio file costs follows what the file holds, not what its header or its
// metadata chunks claim: a few small files that claim hundreds of megabytes each.
TEST (AudioFileLoading, AHeaderThatClaimsTooMuchCostsNoMoreThanTheFileHolds)
{
    constexpr std::size_t fewMegabytes = 4u << 20;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    AudioTabComponent tab (formats);
    audiofiles::TemporaryFolder base;

    const auto load = [&] (const juce::File& file)
    {
        const audiofiles::HangGuard guard (file.getFileName(), 60);
        ScopedAllocationCounter counter;
        tab.loadFile (file);
        EXPECT_LT (counter.bytes(), fewMegabytes) << file.getFileName() << " (" << file.getSize() << " bytes)";
    };

    for (const auto& c : audiofiles::filesClaimingMoreThanTheyHold())
    {
        const auto file = base / c.name;
        c.write (file);
        load (file);
    }

    for (const auto& doctored : audiofiles::filesWithDoctoredChunks())
    {
        const auto file = base / doctored.name;
        doctored.write (file, testsignals::noise (2, 48000, 3, 0.5f), 48000.0);
        load (file);
    }
}
