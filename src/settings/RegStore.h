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

// Positions of a list's elements by name, compared without regard to ASCII letter case, so
// that a lookup does not walk the list. It follows elements appended to the list; after any
// other change of the list it must be cleared. Not part of the content.
class TRegIndex {
public:
    static constexpr size_t None = static_cast<size_t>(-1);

    // The first element named Name among the Size first; NameOf(i) is the name of element i.
    template <class TNameOf>
    size_t Find(std::string_view Name, size_t Size, const TNameOf& NameOf) const;
    void Clear() {
        Slots.clear();
        Count = 0;
    }
    bool operator==(const TRegIndex&) const { return true; }

private:
    template <class TNameOf>
    void Update(size_t Size, const TNameOf& NameOf) const;

    // Hash and position + 1 of an element, 0 when free; a power of two long.
    mutable std::vector<uint64_t> Slots;
    mutable size_t Count = 0;            // the elements indexed, from the first
};

// A line of the file that the program does not read (a comment, a value that does not parse,
// with the lines it runs on over), written back as it was before the value at index Before.
struct TRegLine {
    size_t Before = 0;
    std::string Text;

    bool operator==(const TRegLine&) const = default;
};

// One key of the file, by its full path; values in the order they were first written.
struct TRegSection {
    std::string Path;
    std::vector<TRegEntry> Values;
    std::vector<TRegLine> Lines; // in the key, by Before
    // Lines (as in TRegLine) after the key that belong to no key: a key header that does not parse or a
    // deletion, and what follows it up to the next key.
    std::vector<std::string> After;
    TRegIndex Index; // of Values

    const TRegEntry* Find(std::string_view Name) const;
    // A rewrite keeps the value's place; a new value goes last. False when nothing changed.
    bool Set(std::string_view Name, TRegValue Value);

    bool operator==(const TRegSection&) const = default;
};

// Keys and value names compare without regard to ASCII letter case, as in the registry.
// Sections and their values change only through these members and the functions below.
struct TRegData {
    std::vector<TRegSection> Sections;
    // Lines between the first line and the first key, which belong to no key.
    std::vector<std::string> Lines;
    // The file's line ends, taken from its first line: CR LF rather than LF.
    bool CrLf = false;
    uint64_t Revision = 0; // counts the changes; not part of the content
    TRegIndex Index;       // of Sections

    const TRegSection* FindSection(std::string_view Path) const;
    TRegSection* FindSection(std::string_view Path);
    TRegSection& AddSection(std::string_view Path); // the existing one, or a new one at the end
    // A rewrite keeps the value's place; a new value goes last.
    void SetValue(std::string_view Path, std::string_view Name, TRegValue Value);
    // The key and every key below it; with KeepTop only the keys below it.
    void EraseTree(std::string_view Path, bool KeepTop = false);

    bool operator==(const TRegData& Other) const {
        return Sections == Other.Sections && Lines == Other.Lines && CrLf == Other.CrLf;
    }
};

// Parses a registry export leniently: lines that do not parse are kept as text, in place, to be
// written back as they were. Returns false, leaving Data empty, when the text does not start
// with a REGEDIT4 or "Windows Registry Editor" line, or holds control characters other than
// tabs and line ends: such a file is someone else's.
bool ParseRegText(std::string_view Text, TRegData& Data);
// The REGEDIT4 text of Data, every line ended as Data.CrLf says (in an LF file a kept line that
// ends in CR keeps its CR LF); ParseRegText gives Data back from it.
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
// The section's values become Values, in that order (their names distinct), and its subsections
// go; lines kept in it stay. No values remove the section.
void PutRegValues(TRegData& Data, std::string_view Section, std::vector<TRegEntry> Values);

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

    void Refresh();
    void LockFile(int Fd) const;
    TStamp StatFile() const;
    void CreateFolders() const;

    std::string FileName;
    TRegData Content;
    TStamp Stamp;
    // Set when the file changed too recently for its time stamp to tell a later change apart.
    bool StampRacy = false;
    // Of the text Content was last read from or written as: a file read again that hashes the
    // same is not parsed again.
    size_t TextHash = 0;
    bool HashKnown = false;
    bool Loaded = false;
    bool MemoryOnly = false;
};
