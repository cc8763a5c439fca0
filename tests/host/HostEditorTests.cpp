// Opens the plug-in's own editor through the built VST3 bundle, as a DAW does, on the
// (Xvfb) desktop.

#include "DesktopSession.h"
#include "HostedPlugin.h"
#include "MessageQueue.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// The window-manager atoms a bare X server lacks, for the whole run (a host has them).
class DesktopEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { session = std::make_unique<DesktopSession>(); }
    void TearDown() override { session.reset(); }

private:
    std::unique_ptr<DesktopSession> session;
};

[[maybe_unused]] const auto* const desktopEnvironment = ::testing::AddGlobalTestEnvironment (new DesktopEnvironment());

class HostedEditor : public HostedPlugin
{
protected:
    static void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    static bool pumpUntil (const std::function<bool()>& condition)
    {
        for (int waited = 0; waited < 5000 && ! condition(); waited += 20)
            pump (20);
        return condition();
    }

    // Closes the view as a host does, also when a check fails half-way.
    struct OpenEditor
    {
        juce::AudioProcessor& plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor { plugin.createEditorIfNeeded() };

        ~OpenEditor()
        {
            if (editor == nullptr)
                return;
            // JUCE's hosting answers each move of the plug-in's window with a callback to the
            // component that embeds it, queued; one still queued when the window goes runs on
            // a deleted component. So what is queued runs first, and nothing is dispatched
            // between that and the close.
            dispatchPendingMessages();
            // The window goes with the editor: its embedded plug-in window is released while
            // the host window still exists.
            plugin.editorBeingDeleted (editor.get());
            editor.reset();
            pump (100);
        }
    };
};
} // namespace

TEST_F (HostedEditor, OpensItsOwnScalableWindowTakesANewSizeAndCloses)
{
    {
        OpenEditor open { *plugin };
        auto& editor = open.editor;
        ASSERT_NE (editor, nullptr);
        // The plug-in's own window at its design size, not JUCE's generic parameter list.
        EXPECT_EQ (editor->getWidth(), 720);
        EXPECT_EQ (editor->getHeight(), 572);

        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }));
        pump (100);

        // A size within the limits and on the window's ratio, as a host's resize gives it.
        editor->setSize (900, 715);
        pump (100);
        EXPECT_EQ (editor->getWidth(), 900);
        EXPECT_EQ (editor->getHeight(), 715);
    }
    EXPECT_EQ (plugin->getActiveEditor(), nullptr);
}
