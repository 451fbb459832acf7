/*
 * Carries the "Base" page's options between the settings store and TLmkOptions. Values are checked
 * on the way in, and the capacities are clamped in both directions. Writing ends by trimming the
 * two stored file lists, which therefore follow the new capacities.
 */
#include "settings/LmkOptions.h"

#include <algorithm>
#include <vector>

#include "core/FileLists.h"
#include "settings/LmkRegFile.h"

static const char OptionsSection[] = "Options";
static const char MainSection[] = "Main";

static int32_t Capacity(int32_t value) {
    return std::clamp(value, MinListCapacity, MaxListCapacity);
}

TLmkOptions ReadOptions(TLmkRegFile& store) {
    TLmkOptions o;
    // The fallback is the field's own initial value, so the default of a switch is set in
    // TLmkOptions alone.
    o.AlwaysOnTop = store.ReadBool(OptionsSection, "AlwaysOnTop", o.AlwaysOnTop);
    o.ToTray = store.ReadBool(OptionsSection, "MinimizeToTray", o.ToTray);
    o.MinimizeOnEsc = store.ReadBool(OptionsSection, "MinimizeOnEsc", o.MinimizeOnEsc);
    const int32_t onRun = store.ReadInteger(OptionsSection, "OnRun", 0);
    // Checked before the cast: a stored 3 leaves NewFile in place instead of making a TOnRun that
    // no enumerator names.
    if (onRun >= 0 && onRun <= 2)
        o.OnRun = static_cast<TOnRun>(onRun);
    o.RunFile = store.ReadString(OptionsSection, "RunFile", "");
    // A stored 150 reads as 99 and a stored -5 as 0.
    o.MaxRecentCount = Capacity(store.ReadMaxRecentCount());
    o.MaxFavoriteCount = Capacity(store.ReadMaxFavoriteCount());
    const int32_t tab = store.ReadInteger(OptionsSection, "TabKey", 0);
    if (tab == 0 || tab == 1)
        o.TabKey = static_cast<TTabKey>(tab);
    o.NewUtf8 = store.ReadBool(OptionsSection, "NewUtf8", o.NewUtf8);
    return o;
}

void WriteOptions(TLmkRegFile& store, const TLmkOptions& o) {
    store.WriteBool(OptionsSection, "AlwaysOnTop", o.AlwaysOnTop);
    store.WriteBool(OptionsSection, "MinimizeToTray", o.ToTray);
    store.WriteBool(OptionsSection, "MinimizeOnEsc", o.MinimizeOnEsc);
    store.WriteInteger(OptionsSection, "OnRun", static_cast<int32_t>(o.OnRun));
    store.WriteString(OptionsSection, "RunFile", o.RunFile);
    store.WriteInteger(OptionsSection, "TabKey", static_cast<int32_t>(o.TabKey));
    store.WriteBool(OptionsSection, "NewUtf8", o.NewUtf8);
    store.WriteInteger(MainSection, "MaxRecentCount", Capacity(o.MaxRecentCount));
    store.WriteInteger(MainSection, "MaxFavoriteCount", Capacity(o.MaxFavoriteCount));
    // The lists hold no more than their capacity says from now on, not only from the next
    // addition on: what the file holds past them goes too.
    std::vector<std::string> recent;
    // ReadRecentList() would not do here: it stops at the capacity just written, so the entries to
    // be cut would never show up and would stay in the file.
    store.ReadSectionValues("Recent", recent);
    if (CutToCapacity(recent, Capacity(o.MaxRecentCount)))
        store.WriteRecentList(&recent);
    std::vector<std::string> favorites;
    store.ReadSectionValues("FavoriteList", favorites);
    if (CutToCapacity(favorites, Capacity(o.MaxFavoriteCount)))
        store.WriteFavoriteList(&favorites);
}
