/*
 * Checks that ReadOptions and WriteOptions carry the options through a settings file and bring
 * stray values back into range. A second TLmkRegFile on the same path shows that the values
 * reached the file and not just the first store. The two capacities are those of the recent and
 * favorite lists, so writing lower ones also shortens what these lists hold.
 */
#include "settings/LmkOptions.h"

#include <gtest/gtest.h>

#include "TempFiles.h"
#include "settings/LmkRegFile.h"

namespace {

using TStrings = std::vector<std::string>;

TEST(LmkOptions, DefaultsRoundTripAndRanges) {
    TTempDir dir;
    const std::string file = dir.File("Lumko.reg");
    {
        TLmkRegFile reg(file);
        EXPECT_EQ(ReadOptions(reg), TLmkOptions());
        TLmkOptions o;
        o.AlwaysOnTop = o.ToTray = o.MinimizeOnEsc = true;
        o.OnRun = TOnRun::DirectFile;
        o.RunFile = "/home/u/notes \xD0\xB9.nib";
        o.MaxRecentCount = 9;
        o.MaxFavoriteCount = 0;
        o.TabKey = TTabKey::Tab;
        WriteOptions(reg, o);
        TLmkRegFile again(file);
        EXPECT_EQ(ReadOptions(again), o) << "a second program reads what was written";
        EXPECT_EQ(again.ReadMaxRecentCount(), 9) << "the capacities are the lists' own values";
        EXPECT_EQ(again.ReadString("Options", "RunFile", ""), o.RunFile);
    }
    // Values from outside that are out of range read as their defaults or the nearest bound.
    WriteText(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Lumko\\Main]\r\n"
                    "\"MaxRecentCount\"=dword:000003e8\r\n\"MaxFavoriteCount\"=\"-3\"\r\n\r\n"
                    "[HKEY_CURRENT_USER\\Software\\Lumko\\Options]\r\n"
                    "\"OnRun\"=\"7\"\r\n\"TabKey\"=\"x\"\r\n\r\n");
    TLmkRegFile reg(file);
    const TLmkOptions o = ReadOptions(reg);
    // 0x3e8 is 1000, which drops to the upper bound 99; the text -3 below rises to 0.
    EXPECT_EQ(o.MaxRecentCount, 99);
    EXPECT_EQ(o.MaxFavoriteCount, 0);
    EXPECT_EQ(o.OnRun, TOnRun::NewFile);
    EXPECT_EQ(o.TabKey, TTabKey::CtrlTab);
}

TEST(LmkOptions, LoweredCapacitiesCutTheListsAtOnce) {
    TTempDir dir;
    TLmkRegFile reg(dir.File("Lumko.reg"));
    const TStrings five = {"/a", "/b", "/c", "/d", "/e"};
    reg.WriteRecentList(&five);
    reg.WriteFavoriteList(&five);
    TLmkOptions o = ReadOptions(reg);
    o.MaxRecentCount = 2;
    o.MaxFavoriteCount = 10;
    WriteOptions(reg, o);
    EXPECT_EQ(reg.ReadRecentList(), (TStrings{"/a", "/b"}));
    // The built-in capacity is 4, yet all five names come back, so WriteFavoriteList itself had
    // cut nothing.
    EXPECT_EQ(reg.ReadFavoriteList(), five) << "a raised capacity keeps the list";
    // A capacity of 0 takes the whole section out of the file, not only its values.
    o.MaxFavoriteCount = 0;
    WriteOptions(reg, o);
    EXPECT_TRUE(reg.ReadFavoriteList().empty());
    EXPECT_FALSE(reg.SectionExists("FavoriteList"));
}

} // namespace
