#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One blend mode. The "mode" parameter's choice index is the row index in modeTable;
// `id` is the item id in the editor's mode selector and does not follow row order.
struct ModeInfo
{
    int32_t id;
    const char* name;
    int32_t algorithm;      // engine algorithm, 1 to 14
    int32_t variant;        // arithmetic operator 1 to 9 for algorithm 4, else 1
    const char* heading;    // selector heading shown above this row, or nullptr
    int32_t weight;         // weight of the row in a random mode pick
    const char* description;
};

// One BLEND dial of an algorithm: the parameter it edits and its label; both null when empty.
struct DialSlot
{
    const char* paramId;
    const char* label;
};

constexpr int numModes = 22;
constexpr int numDialSets = 14;
constexpr int dialsPerSet = 5;

extern const std::array<ModeInfo, numModes> modeTable;
extern const std::array<std::array<DialSlot, dialsPerSet>, numDialSets> dialSlotTable;

// The row a "mode" index selects, or nullptr when the index is outside the table.
const ModeInfo* findModeRow (int modeIndex) noexcept;

// Algorithm and operator of a "mode" index; an index outside the table falls back to 1 and 1.
int algorithmForMode (int modeIndex) noexcept;
int variantForMode (int modeIndex) noexcept;

// Index into dialSlotTable of the dial set an algorithm (and, for algorithm 4, an operator)
// shows, or -1 for an algorithm outside 1 to 14.
int dialSetFor (int algorithm, int variant) noexcept;

// One dial of an algorithm, {nullptr, nullptr} where there is none.
DialSlot findDialSlot (int algorithm, int variant, int dial) noexcept;
