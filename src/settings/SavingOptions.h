// The options of the "Saving" page, stored under "Options": how often the rescue copy is
// written while there are unsaved changes, and how many earlier versions a save keeps.
#pragma once

class TLmkRegFile;

struct TSavingOptions {
    static constexpr int MinRescueInterval = 5;
    static constexpr int MaxRescueInterval = 600;
    static constexpr int MinBackupCount = 0;
    static constexpr int MaxBackupCount = 99;

    int RescueInterval = 30; // seconds, "RescueInterval"
    int BackupCount = 3;     // "BackupCount"
    bool operator==(const TSavingOptions&) const = default;
};

// The stored values, each brought into its range; defaults where none is stored.
TSavingOptions ReadSavingOptions(TLmkRegFile& store);
// Raises ELumkoError when the settings file cannot be written.
void WriteSavingOptions(TLmkRegFile& store, const TSavingOptions& options);
