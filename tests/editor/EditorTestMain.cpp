// Entry point of the editor tests: JUCE's GUI machinery is started once for the whole run,
// only when tests actually run (listing them needs no display), with a pointer and keyboard
// focus of the run's own, which other programs on the desktop cannot take, and windows whose
// pixels their windows cannot hide. The run gets a data folder of its own, so the standalone
// app's sample folder never lands in the real home.

#include "DesktopSession.h"
#include "EditorTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
class JuceGuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        dataHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getNonexistentChildFile ("zantoria-editor-tests-data", {}, false);
        dataHome.createDirectory();
        ::setenv ("XDG_DATA_HOME", dataHome.getFullPathName().toRawUTF8(), 1);

        desktop = std::make_unique<DesktopSession>();
        initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        editortest::useOwnPointerAndFocus();
    }

    void TearDown() override
    {
        initialiser.reset();
        desktop.reset();
        dataHome.deleteRecursively();
    }

private:
    juce::File dataHome;
    std::unique_ptr<DesktopSession> desktop;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceGuiEnvironment());
    return RUN_ALL_TESTS();
}
