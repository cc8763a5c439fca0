// The editor tests rely on the desktop harness delivering events as a person's mouse would:
// these checks keep it honest.

// Before Xlib, whose macros would clash with its names.
#include <gtest/gtest.h>

// JUCE's X layer, whose view of the desktop's settings one check reads.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "EditorTestSupport.h"

#include <X11/Xlib.h>

namespace
{
struct RecordingComponent : public juce::Component
{
    void mouseDown (const juce::MouseEvent& e) override { downs.add (e.position); }
    void mouseUp (const juce::MouseEvent&) override
    {
        ++ups;
        juce::Thread::sleep (respondingMilliseconds);
    }
    void mouseDrag (const juce::MouseEvent& e) override { drags.add (e.position); }
    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& w) override { wheel += w.deltaY; }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff123456)); }

    juce::Array<juce::Point<float>> downs, drags;
    int ups = 0, doubleClicks = 0, respondingMilliseconds = 0;
    float wheel = 0.0f;
};
} // namespace

TEST (DesktopHarness, DeliversClicksDragsDoubleClicksAndHoverToAScaledChild)
{
    juce::Component window;
    RecordingComponent child;
    window.setSize (400, 300);
    window.addAndMakeVisible (child);
    child.setBounds (10, 20, 100, 50);
    child.setTransform (juce::AffineTransform::scale (2.0f));

    editortest::OnDesktop onDesktop (window);
    ASSERT_NE (onDesktop.peer(), nullptr);

    editortest::Mouse mouse;
    mouse.moveTo (child, { 30.0f, 10.0f });
    EXPECT_TRUE (child.isMouseOverOrDragging (true));
    EXPECT_TRUE (child.isMouseOver (true));

    mouse.click (child, { 30.0f, 10.0f });
    ASSERT_EQ (child.downs.size(), 1);
    EXPECT_NEAR (child.downs[0].x, 30.0f, 0.01f);
    EXPECT_NEAR (child.downs[0].y, 10.0f, 0.01f);
    EXPECT_EQ (child.ups, 1);

    mouse.doubleClick (child, { 40.0f, 10.0f });
    EXPECT_EQ (child.doubleClicks, 1);

    mouse.drag (child, { 5.0f, 5.0f }, { 45.0f, 25.0f }, 4);
    ASSERT_FALSE (child.drags.isEmpty());
    EXPECT_NEAR (child.drags.getLast().x, 45.0f, 0.01f);

    mouse.wheel (child, { 20.0f, 20.0f }, 0.5f);
    EXPECT_FLOAT_EQ (child.wheel, 0.5f);

    mouse.leave (window);
    EXPECT_FALSE (child.isMouseOverOrDragging (true));
}

TEST (DesktopHarness, OtherProgramsOnTheDesktopAndASlowMachineChangeNothing)
{
    // Opaque, as the editor and its menus are: the server draws such a window straight to the
    // screen, where another program's window hides it.
    RecordingComponent window;
    window.setOpaque (true);
    window.setSize (200, 100);
    editortest::OnDesktop onDesktop (window);
    ASSERT_NE (onDesktop.peer(), nullptr);

    // Another program on the desktop moves the real pointer about, over the window and off it,
    // in the middle of a drag. It takes the keyboard focus too, to a window of its own that
    // lies over this one.
    auto* otherProgram = XOpenDisplay (nullptr);
    ASSERT_NE (otherProgram, nullptr);
    const auto pointerToScreen = [&] (juce::Point<int> local)
    {
        const auto global = window.localPointToGlobal (local);
        XWarpPointer (otherProgram, None, DefaultRootWindow (otherProgram), 0, 0, 0, 0, global.x, global.y);
        XSync (otherProgram, False);
        editortest::pumpMessages (20);
    };

    window.setWantsKeyboardFocus (true);
    editortest::Mouse mouse;
    mouse.click (window, { 20.0f, 50.0f });
    ASSERT_TRUE (window.hasKeyboardFocus (false));
    ASSERT_TRUE (onDesktop.peer()->isFocused());
    const auto topLeft = window.localPointToGlobal (juce::Point<int>());
    const auto otherWindow = XCreateSimpleWindow (otherProgram, DefaultRootWindow (otherProgram), topLeft.x, topLeft.y,
                                                  50, 50, 0, 0, 0);
    XSetWindowAttributes unmanaged {};
    unmanaged.override_redirect = True;
    XChangeWindowAttributes (otherProgram, otherWindow, CWOverrideRedirect, &unmanaged);
    XMapRaised (otherProgram, otherWindow);
    XSync (otherProgram, False);
    XSetInputFocus (otherProgram, otherWindow, RevertToParent, CurrentTime);
    XSync (otherProgram, False);
    editortest::pumpMessages (20);
    EXPECT_TRUE (onDesktop.peer()->isFocused());
    EXPECT_TRUE (window.hasKeyboardFocus (false));
    EXPECT_TRUE (juce::Process::isForegroundProcess());

    // Its window lies over a corner of this one, which still shows what it painted there.
    window.repaint();
    EXPECT_TRUE (editortest::pumpUntil ([&] { return editortest::pixelOnScreen (window, { 10, 10 }) == juce::Colour (0xff123456); }));

    window.downs.clear();
    window.ups = window.doubleClicks = 0;
    mouse.press (window, { 20.0f, 50.0f });
    pointerToScreen ({ 150, 20 });
    mouse.moveTo (window, { 60.0f, 50.0f });
    pointerToScreen ({ 30, 80 });
    pointerToScreen ({ 400, 400 });
    EXPECT_TRUE (window.isMouseOver());
    mouse.moveTo (window, { 100.0f, 50.0f });
    mouse.release (window, { 100.0f, 50.0f });
    XDestroyWindow (otherProgram, otherWindow);
    XCloseDisplay (otherProgram);

    EXPECT_EQ (window.downs.size(), 1);
    EXPECT_EQ (window.ups, 1);
    ASSERT_EQ (window.drags.size(), 2);
    EXPECT_NEAR (window.drags[1].x, 100.0f, 0.01f);

    // The program takes longer to answer each click than a double-click may last: the
    // clicks are still a person's double-click.
    window.respondingMilliseconds = 2 * juce::MouseEvent::getDoubleClickTimeout();
    mouse.doubleClick (window, { 50.0f, 50.0f });
    EXPECT_EQ (window.doubleClicks, 1);
}

// A JUCE program asks its desktop for the theme and the scaling factor. A desktop that cannot
// answer has it fork a child to ask gsettings, and under a sanitizer such a child can hang
// before it runs anything and outlive the test run. The test desktop answers both.
TEST (DesktopHarness, AnswersJucesThemeAndScaleQuestionsItself)
{
    const auto* settings = juce::XWindowSystem::getInstance()->getXSettings();
    ASSERT_NE (settings, nullptr) << "the desktop has no XSETTINGS manager: run the tests through scripts/test-desktop";

    const auto theme = settings->getSetting (juce::XWindowSystem::getThemeNameSettingName());
    EXPECT_TRUE (theme.isValid() && theme.stringValue.isNotEmpty());
    const auto scale = settings->getSetting (juce::XWindowSystem::getWindowScalingFactorSettingName());
    EXPECT_TRUE (scale.isValid() && scale.integerValue > 0);
}

TEST (DesktopHarness, SnapshotsShowWhatIsPainted)
{
    RecordingComponent component;
    component.setSize (20, 10);
    const auto image = editortest::snapshot (component);
    EXPECT_EQ (image.getWidth(), 20);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff123456));
}
