#include "engine/BlendEngine.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

TEST (EngineFrame, LatencyOfEveryAlgorithmAndResolution)
{
    for (int algorithm = 0; algorithm <= 15; ++algorithm)
        for (int resolution = -1; resolution <= 13; ++resolution)
        {
            int expected = 0;
            if (algorithm == 1 || algorithm == 10 || algorithm == 11 || algorithm == 12)
                expected = resolution <= 3 ? 8 : (resolution >= 12 ? 4096 : (1 << resolution));
            else if (algorithm == 7)
                expected = 2048;
            else if (algorithm == 9 || algorithm == 14)
                expected = 1024;

            EXPECT_EQ (BlendEngine::getLatencySamples (algorithm, resolution), expected)
                << "algorithm " << algorithm << " resolution " << resolution;
        }
}
