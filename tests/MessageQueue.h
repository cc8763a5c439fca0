#pragma once

// Runs what JUCE's message queue holds, for test programs that pump it themselves.

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own message pump for one message, from its Linux event loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Dispatches every message and event pending now, and those they post in turn.
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
