// The rules of the toolbar layout that need no widgets: where a stored layout puts the bands
// and the buttons, and how the bands the user can see are merged with the hidden ones, whose
// place no widget shows.
#pragma once

#include <string>
#include <vector>

#include "core/LayoutRecords.h"

// One band of the top area as the layout knows it.
struct TBandState {
    std::string Name; // the toolbar's object name
    int32_t Width = 0;
    bool Break = false; // starts a new row
    bool Visible = false;

    bool operator==(const TBandState&) const = default;
};

// Applies the stored band records to bands, by position: record i moves the band it names
// (letter case ignored, names cut to 8 characters as the store keeps them) to position i and
// gives it the record's break and visibility. Records naming no band are skipped.
void ApplyBandRecords(std::vector<TBandState>& bands, const TToolBarsRegData& records);

// The records of bands, position by position, names cut to the stored 8 characters. Bands
// beyond the seven of the stored form are left out; missing ones give empty records.
TToolBarsRegData BandRecords(const std::vector<TBandState>& bands);

// The bands in their new order after the user moved the visible ones: visible lists the
// visible bands as the window shows them now (row by row, left to right, with their breaks
// and widths); every hidden band of model keeps its flags and comes right after the band
// that preceded it in model (first, when nothing did). Bands of visible unknown to model are
// left out; visible bands of model missing from visible stay where model had them.
std::vector<TBandState> MergeVisibleBands(const std::vector<TBandState>& model,
                                          const std::vector<TBandState>& visible);

// One button as the layout knows it: its tag (design index) and whether it is shown.
struct TButtonState {
    int Tag = 0;
    bool Visible = true;

    bool operator==(const TButtonState&) const = default;
};

// Applies the stored button records of one toolbar: the buttons named by the records come in
// the records' order (a tag's first button only, a second record of it is skipped) with
// the records' visibility; a button without a record keeps its visibility and comes right
// after the button that preceded it before (first, when nothing did). Records naming no
// button are skipped.
std::vector<TButtonState> ApplyButtonRecords(const std::vector<TButtonState>& buttons,
                                             const TToolButtonsRegData& records);

// Where an item that has no place yet goes: the index, in order, just after the last item
// whose key is smaller than key (0 when there is none). Used for a button whose command
// appears late, after its design predecessor.
size_t InsertionIndexByTag(const std::vector<int>& order, int key);
