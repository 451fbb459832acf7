// The options of the "Base" page, as the settings store keeps them: the interface switches
// and the start behaviour under "Options", the capacities of the recent and favorites lists as
// "MaxRecentCount" and "MaxFavoriteCount" of "Main". Reads never throw (defaults instead);
// writes raise ELumkoError as the store's setters do.
#pragma once

#include <cstdint>
#include <string>

class TLmkRegFile;

enum class TOnRun : int32_t { NewFile = 0, LastRecent = 1, DirectFile = 2 };
// Which key types a tab character in the editor; the other one moves the focus.
enum class TTabKey : int32_t { CtrlTab = 0, Tab = 1 };

struct TLmkOptions {
    bool AlwaysOnTop = false;
    bool ToTray = false;
    bool MinimizeOnEsc = false;
    TOnRun OnRun = TOnRun::NewFile;
    std::string RunFile;
    int32_t MaxRecentCount = 4;
    int32_t MaxFavoriteCount = 4;
    TTabKey TabKey = TTabKey::CtrlTab;
    // Off by default: files stay readable by programs that only know code pages.
    bool NewUtf8 = false;

    bool operator==(const TLmkOptions&) const = default;
};

// A value out of its range reads as its default; a capacity is held to 0..99.
TLmkOptions ReadOptions(TLmkRegFile& store);
// Writes every value; a lowered capacity cuts its stored list at once.
void WriteOptions(TLmkRegFile& store, const TLmkOptions& options);
