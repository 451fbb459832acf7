// The program's settings: typed getters that carry the built-in defaults, setters, the stored
// lists (recent files, favorites) and the fixed binary layouts of the toolbar and margin
// records, over the settings file of RegStore.h.
// A TLmkRegFile owns its store; RegFile, the one instance of a run, is owned by
// CreateRegFile/FreeRegFile. Getters never throw: what cannot be read gives the default.
// Setters write through at once and raise ELumkoError when the file cannot be written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/LayoutRecords.h"

class TRegStore;

// Equal file names for the recent and favorites lists: letter case is ignored, for every
// script the system's case mapping knows.
bool SameFileNameText(const std::string& A, const std::string& B);

class TLmkRegFile {
public:
    // The store in the given settings file; nothing is written until a setter is called.
    explicit TLmkRegFile(const std::string& FileName);
    ~TLmkRegFile();
    TLmkRegFile(const TLmkRegFile&) = delete;
    TLmkRegFile& operator=(const TLmkRegFile&) = delete;

    const std::string& GetFileName() const;
    // True when the file is no settings export (or cannot be read): it is then never
    // overwritten, and changes last for this run only.
    bool IsMemoryOnly();

    // Sections: "" is the program's key itself, "Main\\ToolBar" a nested one.
    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default);
    void WriteString(const std::string& Section, const std::string& Ident,
                     const std::string& Value);
    // A text value is parsed as decimal; one that does not parse gives Default.
    int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default);
    // Into an existing text value the number goes as decimal text; otherwise as a dword.
    void WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value);
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value); // "0"/"1"
    // The stored bytes; empty when the value is absent or not binary.
    std::vector<uint8_t> ReadBinaryStream(const std::string& Section, const std::string& Ident);
    void WriteBinaryStream(const std::string& Section, const std::string& Ident,
                           const std::vector<uint8_t>& Value);
    bool ValueExists(const std::string& Section, const std::string& Ident);
    bool SectionExists(const std::string& Section);
    // Removes the section with its values and subsections.
    void EraseSection(const std::string& Section);
    // The section's text values become Values (name, text), in that order, in one write; its
    // subsections go. No values remove the section.
    void WriteSectionTexts(const std::string& Section,
                           const std::vector<std::pair<std::string, std::string>>& Values);
    // The texts of the section's values in store order; empty texts are left out.
    void ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings);
    // Every write is already on disk; kept for the callers that commit explicitly.
    void UpdateFile();

    // Both do nothing without a list. WriteList replaces the section by Prefix0, Prefix1...
    void ReadList(const std::string& Section, std::vector<std::string>* List);
    void WriteList(const std::string& Section, const std::string& Prefix,
                   const std::vector<std::string>* List);

    int32_t ReadWindowLeft();
    int32_t ReadWindowTop();
    int32_t ReadWindowWidth();
    int32_t ReadWindowHeight();
    int32_t ReadWindowState(); // 0 normal, 1 minimized, 2 maximized
    void WriteWindowLeft(int32_t Value);
    void WriteWindowTop(int32_t Value);
    void WriteWindowWidth(int32_t Value);
    void WriteWindowHeight(int32_t Value);
    void WriteWindowState(int32_t State);

    // The built-in table unless exactly 105 bytes are stored.
    void ReadToolBarsData(TToolBarsRegData& Data);
    TToolBarsRegData ReadToolBarsData() {
        TToolBarsRegData d;
        ReadToolBarsData(d);
        return d;
    }
    void WriteToolBarsData(const TToolBarsRegData& Data);
    // The buttons of the band at position Index; none when the length is not a multiple of 6.
    void ReadToolBarButtons(int Index, TToolButtonsRegData& Data);
    TToolButtonsRegData ReadToolBarButtons(int Index) {
        TToolButtonsRegData d;
        ReadToolBarButtons(Index, d);
        return d;
    }
    void WriteToolBarButtons(int Index, const TToolButtonsRegData& Data);

    int32_t ReadMaxRecentCount();
    // The list's first entries up to the capacity; the file may hold more.
    void ReadRecentList(std::vector<std::string>* List);
    std::vector<std::string> ReadRecentList() {
        std::vector<std::string> l;
        ReadRecentList(&l);
        return l;
    }
    void WriteRecentList(const std::vector<std::string>* List);
    std::string ReadRecentFile(int Index);
    // A new name goes first and the list is cut to the capacity; a name already listed (in
    // any letter case, among the entries up to the capacity) changes nothing.
    void AddRecentFile(const std::string& FileName);

    int32_t ReadMaxFavoriteCount();
    // The list's first entries up to the capacity; the file may hold more.
    void ReadFavoriteList(std::vector<std::string>* List);
    std::vector<std::string> ReadFavoriteList() {
        std::vector<std::string> l;
        ReadFavoriteList(&l);
        return l;
    }
    void WriteFavoriteList(const std::vector<std::string>* List);
    std::string ReadFavoriteFile(int Index);
    void AddFavoriteFile(const std::string& FileName);

    bool ReadToolBarCaptions();
    void WriteToolBarCaptions(bool Value);

    bool ReadPrintContents();
    void WritePrintContents(bool Value);
    bool ReadPrintInfo();
    void WritePrintInfo(bool Value);
    // The defaults unless exactly 16 bytes are stored.
    void ReadPrintMargins(TMarginsRect& Margins);
    TMarginsRect ReadPrintMargins() {
        TMarginsRect m;
        ReadPrintMargins(m);
        return m;
    }
    void WritePrintMargins(const TMarginsRect& Margins);

    // The addresses of the help commands (keys of "Main"); the defaults of core/HelpLinks.h
    // when a value is missing or not an address of its kind.
    std::string ReadFeedbackAddress(); // "mailto:" and an e-mail address
    std::string ReadWebSiteAddress();  // http or https
    std::string ReadContactAddress();  // an e-mail address

private:
    void AddToList(const std::string& Section, const std::string& Prefix,
                   const std::string& MaxIdent, const std::string& FileName);
    void ReadCappedList(const char* Section, const char* MaxIdent, std::vector<std::string>* List);

    std::unique_ptr<TRegStore> Store;
};

// The settings of the running program, between CreateRegFile and FreeRegFile.
extern TLmkRegFile* RegFile;
// Opens the store at TRegStore::DefaultFileName() and records "InstallDir" in the root key.
void CreateRegFile();
// Commits and frees RegFile.
void FreeRegFile();
