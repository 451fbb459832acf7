// The settings file: a registry export ("REGEDIT4", keys under HKEY_CURRENT_USER\Software\Lumko)
// read into memory, with every change written through at once.
//
// TRegData is the file's content as plain values (it owns everything it holds); the parser and
// the writer turn it into text and back without touching the disk. TRegStore owns one
// TRegData mirroring one file and keeps it in step with other programs using the same file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class TRegKind { String, Dword, Binary };

struct TRegValue {
    TRegKind Kind = TRegKind::String;
    std::string Text;           // String: UTF-8 text
    uint32_t Number = 0;        // Dword
    std::vector<uint8_t> Bytes; // Binary
    uint32_t HexType = 3;       // Binary: the registry's type number, 3 being plain binary

    bool operator==(const TRegValue&) const = default;
};

inline TRegValue RegText(std::string Text) {
    return {TRegKind::String, std::move(Text), 0, {}, 3};
}
inline TRegValue RegDword(uint32_t Number) {
    return {TRegKind::Dword, {}, Number, {}, 3};
}
inline TRegValue RegBinary(std::vector<uint8_t> Bytes) {
    return {TRegKind::Binary, {}, 0, std::move(Bytes), 3};
}

struct TRegEntry {
    std::string Name;
    TRegValue Value;

    bool operator==(const TRegEntry&) const = default;
};

// One key of the file, by its full path; values in the order they were first written.
struct TRegSection {
    std::string Path;
    std::vector<TRegEntry> Values;

    bool operator==(const TRegSection&) const = default;
};

// Keys and value names compare without regard to ASCII letter case, as in the registry.
struct TRegData {
    std::vector<TRegSection> Sections;

    const TRegSection* FindSection(std::string_view Path) const;
    TRegSection* FindSection(std::string_view Path);
    TRegSection& AddSection(std::string_view Path); // the existing one, or a new one at the end
    // A rewrite keeps the value's place; a new value goes last.
    void SetValue(std::string_view Path, std::string_view Name, TRegValue Value);
    // The key and every key below it.
    void EraseTree(std::string_view Path);

    bool operator==(const TRegData&) const = default;
};

// Parses a registry export leniently: lines that do not parse are skipped, the rest kept.
// Returns false, leaving Data empty, when the text does not start with a REGEDIT4 or
// "Windows Registry Editor" line.
bool ParseRegText(std::string_view Text, TRegData& Data);
// The REGEDIT4 text of Data; ParseRegText gives Data back from it.
std::string FormatRegText(const TRegData& Data);

// Section names are relative to the program's key: "" is the key itself, "Main\ToolBar" the
// subkey ToolBar of the subkey Main.
std::string RegKeyPath(std::string_view Section);
const TRegSection* FindRegSection(const TRegData& Data, std::string_view Section);
const TRegValue* FindRegValue(const TRegData& Data, std::string_view Section,
                              std::string_view Name);
// Creates the section and the keys above it as needed. A section or name holding a line break
// cannot be stored and raises ELumkoError.
void PutRegValue(TRegData& Data, std::string_view Section, std::string_view Name, TRegValue Value);
// Removes the section with its values and its subsections.
void EraseRegSection(TRegData& Data, std::string_view Section);

// One settings file. Reads come from memory, re-read when the file changed on disk. A change
// locks the file against other programs, re-reads it, applies the change and replaces the file
// atomically, so two programs never lose each other's writes. A file that is not a registry
// export is never overwritten: changes are then kept in memory for the rest of the run.
class TRegStore {
public:
    explicit TRegStore(std::string FileName);
    TRegStore(const TRegStore&) = delete;
    TRegStore& operator=(const TRegStore&) = delete;

    // $LUMKO_SETTINGS, else $XDG_CONFIG_HOME/Lumko/Lumko.reg, else ~/.config/Lumko/Lumko.reg.
    static std::string DefaultFileName();

    const std::string& GetFileName() const { return FileName; }
    bool IsMemoryOnly() const { return MemoryOnly; }

    // The current content, re-read first when the file changed. Valid until the next call.
    const TRegData& Data();
    // Applies Change to the current content and writes the file when anything changed. A
    // failure to write raises ELumkoError naming the file and the reason, and changes nothing.
    void Modify(const std::function<void(TRegData&)>& Change);

private:
    struct TStamp {
        bool Exists = false;
        bool Regular = false;
        uint64_t Device = 0, Inode = 0, Size = 0;
        int64_t ModSec = 0, ModNsec = 0;
        bool operator==(const TStamp&) const = default;
    };

    void Refresh(bool Force);
    void LockFile(int Fd) const;
    TStamp StatFile() const;
    void CreateFolders() const;

    std::string FileName;
    TRegData Content;
    TStamp Stamp;
    // Set when the file changed too recently for its time stamp to tell a later change apart.
    bool StampRacy = false;
    bool Loaded = false;
    bool MemoryOnly = false;
};
