// The records of the window's layout that the settings keep in fixed binary forms: the bands
// of the top area, the buttons of a toolbar and the page margins, with their built-in values.
// The settings store reads and writes them; the layout rules work on them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One band of the cool bar: 15 bytes in the stored form.
struct TToolBarRegData {
    std::string Name; // the toolbar's object name, at most 8 characters are kept
    int32_t Width = 0;
    bool Break = false; // the band starts a new row
    bool Visible = false;

    bool operator==(const TToolBarRegData&) const = default;
};
// The seven bands by position: "ToolBarsData", 105 bytes.
using TToolBarsRegData = std::array<TToolBarRegData, 7>;

// One button of a toolbar: 6 bytes in the stored form.
struct TToolButtonRegData {
    uint8_t Tag = 0; // the button's index in its toolbar as designed
    int32_t Left = 0;
    bool Visible = false;

    bool operator==(const TToolButtonRegData&) const = default;
};
using TToolButtonsRegData = std::vector<TToolButtonRegData>;

// Page margins in whole millimetres from the paper edges: "PrintMargins", 16 bytes.
struct TMarginsRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    bool operator==(const TMarginsRect&) const = default;
};

inline TToolBarsRegData DefaultToolBarsData() {
    return {{{"ToolBar0", 356, false, true},
             {"ToolBar1", 100, false, true},
             {"ToolBar2", 360, false, true},
             {"ToolBar3", 85, true, false},
             {"ToolBar4", 52, false, false},
             {"ToolBar5", 60, false, false},
             {"ToolBar6", 120, false, false}}};
}

inline TMarginsRect DefaultPrintMargins() {
    return {30, 20, 20, 20};
}
