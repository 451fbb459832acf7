/*
 * Works out the order of toolbar bands and buttons on plain vectors, with no state kept between
 * calls. ApplyBandRecords and BandRecords are the two directions of the stored form and share
 * StoredName, so a name cut on writing still matches on reading. MergeVisibleBands and
 * ApplyButtonRecords share a pattern: entries with a known place go in first, then the rest are
 * inserted behind their former neighbour.
 */
#include "core/ToolBarLayout.h"

#include <algorithm>

static constexpr size_t StoredNameMax = 8;

static std::string StoredName(const std::string& name) {
    return name.substr(0, std::min(name.size(), StoredNameMax));
}

// Folds A to Z alone, whatever the locale; other bytes must match exactly.
static bool SameBandName(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

void ApplyBandRecords(std::vector<TBandState>& bands, const TToolBarsRegData& records) {
    for (size_t i = 0; i < records.size() && i < bands.size(); ++i) {
        const TToolBarRegData& r = records[i];
        auto found = std::find_if(bands.begin(), bands.end(), [&](const TBandState& b) {
            return SameBandName(StoredName(b.Name), r.Name);
        });
        if (found == bands.end())
            continue;
        TBandState band = *found;
        bands.erase(found);
        band.Visible = r.Visible;
        band.Break = r.Break;
        band.Width = r.Width;
        // The list is one shorter after the erase, but i was below the old size, so this at most
        // appends. Bands A, B, C with records C, A, B become C, A, B.
        bands.insert(bands.begin() + static_cast<std::ptrdiff_t>(i), band);
    }
}

TToolBarsRegData BandRecords(const std::vector<TBandState>& bands) {
    TToolBarsRegData out;
    for (size_t i = 0; i < out.size() && i < bands.size(); ++i)
        out[i] = {StoredName(bands[i].Name), bands[i].Width, bands[i].Break, bands[i].Visible};
    return out;
}

std::vector<TBandState> MergeVisibleBands(const std::vector<TBandState>& model,
                                          const std::vector<TBandState>& visible) {
    // Compares full names, letter case included, unlike the match against stored records.
    auto inList = [](const std::vector<TBandState>& list, const std::string& name) {
        return std::find_if(list.begin(), list.end(),
                            [&](const TBandState& b) { return b.Name == name; });
    };
    std::vector<TBandState> out;
    for (const TBandState& v : visible)
        if (inList(model, v.Name) != model.end())
            out.push_back(v);
    // Every band of the model that the window did not show, after its predecessor there.
    for (size_t i = 0; i < model.size(); ++i) {
        if (inList(visible, model[i].Name) != visible.end())
            continue;
        // Walking model in order puts a hidden predecessor into out before it is needed here:
        // model A, h, k, B shown as B, A gives B, A, h, k.
        size_t at = 0;
        if (i > 0) {
            const auto prev = inList(out, model[i - 1].Name);
            at = prev == out.end() ? 0 : static_cast<size_t>(prev - out.begin()) + 1;
        }
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), model[i]);
    }
    return out;
}

std::vector<TButtonState> ApplyButtonRecords(const std::vector<TButtonState>& buttons,
                                             const TToolButtonsRegData& records) {
    std::vector<bool> placed(buttons.size(), false);
    std::vector<TButtonState> out;
    for (const TToolButtonRegData& r : records) {
        for (size_t j = 0; j < buttons.size(); ++j) {
            if (buttons[j].Tag != r.Tag)
                continue;
            if (!placed[j]) {
                placed[j] = true;
                out.push_back({buttons[j].Tag, r.Visible});
            }
            // Stops at the first button with this tag even when it is already placed, so a
            // repeated record cannot claim a second button.
            break;
        }
    }
    for (size_t j = 0; j < buttons.size(); ++j) {
        if (placed[j])
            continue;
        size_t at = 0;
        if (j > 0) {
            // The predecessor is in out already: placed, or handled earlier in this loop.
            const int prevTag = buttons[j - 1].Tag;
            // Buttons 1, 2, 3, 4 with records 3, 1 start as 3, 1; then 2 goes behind 1 and 4
            // behind 3, giving 3, 4, 1, 2.
            for (size_t k = 0; k < out.size(); ++k)
                if (out[k].Tag == prevTag)
                    at = k + 1;
        }
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), buttons[j]);
    }
    return out;
}

size_t InsertionIndexByTag(const std::vector<int>& order, int key) {
    size_t at = 0;
    // The order need not be sorted, so the scan runs to the end: {1, 5, 2, 7} with key 3 gives 3,
    // just after the 2.
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] < key)
            at = i + 1;
    return at;
}
