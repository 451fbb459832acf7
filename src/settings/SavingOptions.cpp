/*
 * Moves the saving options between the settings store and a TSavingOptions. Limits apply on
 * reading alone: a value is written as it stands and brought into range when it is next read.
 */
#include "settings/SavingOptions.h"

#include <algorithm>

#include "settings/LmkRegFile.h"

TSavingOptions ReadSavingOptions(TLmkRegFile& store) {
    TSavingOptions o;
    // A stored 2 comes back as 5, and 1000 as 600.
    o.RescueInterval = std::clamp<int>(store.ReadInteger("Options", "RescueInterval", o.RescueInterval),
                                       TSavingOptions::MinRescueInterval,
                                       TSavingOptions::MaxRescueInterval);
    o.BackupCount = std::clamp<int>(store.ReadInteger("Options", "BackupCount", o.BackupCount),
                                    TSavingOptions::MinBackupCount,
                                    TSavingOptions::MaxBackupCount);
    return o;
}

void WriteSavingOptions(TLmkRegFile& store, const TSavingOptions& options) {
    store.WriteInteger("Options", "RescueInterval", options.RescueInterval);
    store.WriteInteger("Options", "BackupCount", options.BackupCount);
}
