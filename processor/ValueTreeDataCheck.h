#pragma once

// JUCE's VST3 wrapper keeps its bypass flag in a value tree at the end of a host's state chunk
// and reads it back with juce::ValueTree::readFromData, which trusts every count and size in the
// data: it loops once per declared property or array element and allocates for every declared
// child or binary byte, long after the bytes have run out, and recurses as deep as values nest.
// The wrapper the VST3 is built from (cmake/PatchedVST3Wrapper.cmake) reads the data only when
// this check passes, so a crafted project cannot stall or exhaust the host.

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>

namespace zantoria
{
// Walks JUCE's binary value-tree format (juce::ValueTree::writeToStream, juce::var::writeToStream)
// without building anything, at a cost proportional to the bytes. It accepts what JUCE writes
// (nested up to a depth far beyond JUCE's private data) and refuses data whose counts or sizes
// do not fit the bytes left, that nests deeper, or that JUCE would read otherwise than it was
// written (a negative count, an empty name, a value whose size disagrees with its type).
class ValueTreeDataCheck
{
public:
    ValueTreeDataCheck (const void* data, size_t numBytes)
        : next (static_cast<const juce::uint8*> (data)), end (next == nullptr ? next : next + numBytes)
    {
    }

    // JUCE's reader looks each property up among those before it, and each new name up in its
    // pool of names: a time quadratic in their number (1 MB of short names took 20 s). Private
    // data is a few dozen bytes; far more is refused unread.
    static constexpr size_t maxBytes = 64 * 1024;

    bool holdsATree() { return next != nullptr && bytesLeft() <= maxBytes && tree (0); }

private:
    // Trees and arrays within one another; JUCE's own private data is one tree without children.
    static constexpr int maxDepth = 32;

    // juce::var's type markers in the stream.
    enum Marker : juce::uint8
    {
        intMarker = 1,
        trueMarker = 2,
        falseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8,
        undefinedMarker = 9
    };

    const juce::uint8* next;
    const juce::uint8* const end;

    size_t bytesLeft() const { return (size_t) (end - next); }

    bool skip (size_t numBytes)
    {
        if (numBytes > bytesLeft())
            return false;
        next += numBytes;
        return true;
    }

    // A type name, the properties (name and value) and the child trees.
    bool tree (int depth)
    {
        int numProperties = 0;
        if (depth > maxDepth || ! name() || ! count (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
            if (! name() || ! value (depth))
                return false;

        int numChildren = 0;
        if (! count (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

    // A non-empty string and its terminating zero.
    bool name()
    {
        const auto* terminator = static_cast<const juce::uint8*> (std::memchr (next, 0, bytesLeft()));
        if (terminator == nullptr || terminator == next)
            return false;
        next = terminator + 1;
        return true;
    }

    // juce::OutputStream::writeCompressedInt: a byte giving the sign and the number of bytes
    // that follow (at most 4), then the magnitude, little-endian. Counts are never negative.
    bool count (int& result)
    {
        if (bytesLeft() == 0)
            return false;

        const auto sizeByte = *next++;
        const auto numBytes = (size_t) (sizeByte & 0x7f);
        if (numBytes > 4 || numBytes > bytesLeft())
            return false;

        juce::uint8 bytes[4] = {};
        std::memcpy (bytes, next, numBytes);
        next += numBytes;

        const auto magnitude = juce::ByteOrder::littleEndianInt (bytes);
        if (magnitude > (juce::uint32) std::numeric_limits<int>::max() || ((sizeByte & 0x80) != 0 && magnitude != 0))
            return false;

        result = (int) magnitude;
        return true;
    }

    // A size (0 for a void value), then a marker and what the marker says, filling the size.
    bool value (int depth)
    {
        int numBytes = 0;
        if (! count (numBytes))
            return false;
        if (numBytes == 0)
            return true;
        if ((size_t) numBytes > bytesLeft())
            return false;

        const auto* valueEnd = next + numBytes;
        const auto payloadBytes = (size_t) numBytes - 1;

        switch (*next++)
        {
            // JUCE reads these by their type, whatever the size says.
            case intMarker:       return payloadBytes == 4 && skip (4);
            case int64Marker:
            case doubleMarker:    return payloadBytes == 8 && skip (8);
            case trueMarker:
            case falseMarker:
            case undefinedMarker: return payloadBytes == 0;

            case arrayMarker:
            {
                int numElements = 0;
                if (depth >= maxDepth || ! count (numElements))
                    return false;
                for (int i = 0; i < numElements; ++i)
                    if (! value (depth + 1))
                        return false;
                return next == valueEnd;
            }

            // Strings, binary data and markers JUCE does not know: it reads or skips the size.
            default:              return skip (payloadBytes);
        }
    }
};

// True when JUCE's value-tree reader can be given the data: see ValueTreeDataCheck.
inline bool valueTreeDataFits (const void* data, size_t numBytes)
{
    return ValueTreeDataCheck (data, numBytes).holdsATree();
}
} // namespace zantoria
