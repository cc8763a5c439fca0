#pragma once

// Helpers for tests that use the editor as a person does: components in real windows on
// the (Xvfb) desktop, driven by mouse events through their peer, and read back as images.

#include "MessageQueue.h"
#include "editor/ThemePalette.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace editortest
{
// Dispatches pending messages (timers, async updates, repaints) for about this long.
inline void pumpMessages (int milliseconds = 0)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
    do
    {
        dispatchPendingMessages();
        if (milliseconds > 0)
            juce::Thread::sleep (1);
    } while (juce::Time::getMillisecondCounter() < end);
}

// Pumps messages until the condition holds or the time is up; returns the condition.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        pumpMessages (5);
    }
    return true;
}

// Puts a component on the desktop in a window of its own for the lifetime of the object.
class OnDesktop
{
public:
    explicit OnDesktop (juce::Component& c, juce::Point<int> topLeft = { 40, 40 }) : component (c)
    {
        component.setTopLeftPosition (topLeft);
        component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        component.setVisible (true);
        pumpUntil ([this] { return component.isShowing(); });
        pumpMessages (20);
    }

    ~OnDesktop()
    {
        if (component.isOnDesktop())
            component.removeFromDesktop();
        pumpMessages();
    }

    juce::ComponentPeer* peer() const { return component.getPeer(); }

private:
    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE (OnDesktop)
};

// Gives this process a pointer and a keyboard focus of its own: JUCE's X layer asks them, not
// the X server, where the pointer is, which buttons are down and which window has the focus,
// and the server sends its windows no pointer or focus events. The one real pointer and focus
// of a shared desktop move for every program on it: the server reports each move of the
// pointer to the window below it as a motion with no button down, which JUCE takes for a
// release in the middle of a drag, and a program that loses the focus closes its menus. Its
// windows also keep what they show where other programs' windows lie over them, so that the
// pixels read back are their own. Call once, before any window opens.
void useOwnPointerAndFocus();

// The buttons that the pointer holds down, as the X server would tell of the real one.
void holdOwnPointerButtons (juce::ModifierKeys buttons);

// The desktop's mouse: moves the pointer and sends the matching events through the window's
// peer, so hover state and double-clicks behave as they do for a person.
class Mouse
{
public:
    // Positions are in the target's own coordinates (its transform and scale included).
    void moveTo (juce::Component& target, juce::Point<float> local)
    {
        send (target, local, buttons);
    }

    void press (juce::Component& target, juce::Point<float> local,
                juce::ModifierKeys extra = {})
    {
        buttons = extra.withFlags (juce::ModifierKeys::leftButtonModifier);
        send (target, local, buttons);
    }

    void release (juce::Component& target, juce::Point<float> local)
    {
        buttons = juce::ModifierKeys();
        send (target, local, buttons);
    }

    void click (juce::Component& target, juce::Point<float> local, juce::ModifierKeys extra = {})
    {
        press (target, local, extra);
        release (target, local);
    }

    void clickCentre (juce::Component& target) { click (target, target.getLocalBounds().toFloat().getCentre()); }

    void doubleClick (juce::Component& target, juce::Point<float> local)
    {
        click (target, local);
        click (target, local);
    }

    // A press at `from`, drag events along the straight line to `to`, and the release there.
    void drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 8)
    {
        press (target, from);
        for (int i = 1; i <= steps; ++i)
            moveTo (target, from + (to - from) * ((float) i / (float) steps));
        release (target, to);
    }

    void wheel (juce::Component& target, juce::Point<float> local, float deltaY)
    {
        moveTo (target, local);
        auto* peer = target.getPeer();
        if (peer == nullptr)
            return;
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        handOver ([&] (juce::int64 time)
        {
            peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (target, local), time,
                                    details);
        });
    }

    // Takes the pointer off every window, so nothing counts as hovered.
    void leave (juce::Component& anyOnDesktop)
    {
        juce::Desktop::setMousePosition ({ 1, 1 });
        if (auto* peer = anyOnDesktop.getPeer())
            dispatch (*peer, peer->globalToLocal (juce::Point<float> (1.0f, 1.0f)), buttons);
    }

private:
    static juce::Point<float> toPeer (juce::Component& target, juce::Point<float> local)
    {
        auto* peer = target.getPeer();
        return peer->globalToLocal (target.localPointToGlobal (local));
    }

    void send (juce::Component& target, juce::Point<float> local, juce::ModifierKeys mods)
    {
        auto* peer = target.getPeer();
        if (peer == nullptr)
            return;
        juce::Desktop::setMousePosition (target.localPointToGlobal (local).roundToInt());
        dispatch (*peer, toPeer (target, local), mods);
    }

    void dispatch (juce::ComponentPeer& peer, juce::Point<float> positionInPeer, juce::ModifierKeys mods)
    {
        holdOwnPointerButtons (mods);
        handOver ([&] (juce::int64 time)
        {
            peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInPeer, mods,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation, time);
        });
    }

    // Sends one event, stamped with a person's time, and lets the program respond to it. That
    // time is real, so JUCE's double-click window and long-press time apply as for a person,
    // less the time the program took to respond to this mouse's events: a person's clicks are
    // as far apart however slow the machine is (the X server stamps them when they happen).
    template <typename Send>
    void handOver (Send&& send)
    {
        const auto start = juce::Time::currentTimeMillis();
        send (start - timeSpentResponding);
        pumpMessages();
        timeSpentResponding += juce::Time::currentTimeMillis() - start;
    }

    juce::ModifierKeys buttons;
    juce::int64 timeSpentResponding = 0;
};

// What the component draws, at its own size (children included).
inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

// The colour the display shows at a point of a component on the desktop: what its window
// last put on the screen, unlike a snapshot, which paints afresh (EditorTestSupport.cpp). The
// X server keeps it where another program's window lies over it.
juce::Colour pixelOnScreen (juce::Component& component, juce::Point<int> local);

// Puts a palette in force for the lifetime of the object, then the one before it.
class ScopedPalette
{
public:
    explicit ScopedPalette (const ThemePalette& palette) : previous (currentPalette.load()) { currentPalette = &palette; }
    ~ScopedPalette() { currentPalette = previous; }

private:
    const ThemePalette* previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedPalette)
};

// Makes processors constructed in its lifetime believe they run as this kind of plug-in
// (for example the standalone app).
class ScopedWrapperType
{
public:
    explicit ScopedWrapperType (juce::AudioProcessor::WrapperType type)
        : previous (juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    }

    ~ScopedWrapperType()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    }

private:
    juce::AudioProcessor::WrapperType previous;
};
} // namespace editortest
