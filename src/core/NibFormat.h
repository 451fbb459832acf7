// The NIB file layout: "NIB", version 1, then the header text, the outline and one block per
// section, each behind a 32-bit little-endian length. Pure functions over byte buffers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CodePage.h"
#include "core/FileIO.h"

class TSectionTree;
class TInfoList;

inline constexpr const char* MsgInvalidStructure = "Invalid file structure";
// The same for a file, which it names.
inline constexpr const char* MsgInvalidFileStructure = "Invalid file structure in \"%s\"";
inline constexpr const char* MsgInvalidLevel = "Invalid level (%d) for item \"%s\"";
inline constexpr const char* MsgUnknownCodePage =
    "The notebook's header names the encoding \"%s\", which Lumko does not know (it knows "
    "1251, 1252, 866 and 65001 for UTF-8)";

// The header line that declares the encoding of every text in the file: CodePage=N. A file
// without it is in the reader's default code page.
inline constexpr const char* CodePageKey = "CodePage";

// The encoding the header text declares, if it has a CodePage line (the first one counts, its
// key in any letter case, as TInfoList reads keys); ELumkoError MsgUnknownCodePage for a value
// that names no encoding this program knows.
std::optional<TCodePage> DeclaredCodePage(std::string_view header);

struct TNibItem {
    int Level;
    std::string_view Name;    // without the leading TABs and blanks
    std::string_view Content; // the section's text as stored
};

// A parsed file; the views point into the image, which must outlive it.
struct TNibData {
    std::string_view Header;
    TCodePage CodePage = TCodePage::Win1251; // declared by the header, or the default
    std::vector<TNibItem> Items; // pre-order
};

// Parses and validates a whole image; ELumkoError with the file's messages when it is not a
// valid notebook. Levels are checked (a line at most one level deeper than the one before).
// Messages are UTF-8; a name in a message is converted from the file's encoding: the one its
// header declares, else codePage.
TNibData ParseNib(std::string_view image, TCodePage codePage = TCodePage::Win1251);

// A notebook read straight from a file, checked like ParseNib: the header text and the
// sections as a tree of their own, which the notebook takes over whole (TNotebook::LoadParsed).
// It holds no copy of the file, nor anything per section beyond the tree's nodes.
struct TNibFile {
    TNibFile();
    ~TNibFile();
    TNibFile(TNibFile&&) noexcept;
    TNibFile& operator=(TNibFile&&) noexcept;
    std::string Header;
    TCodePage CodePage = TCodePage::Win1251; // declared by the header, or the default
    // Never nullptr; without events or observers, and nothing selected.
    std::unique_ptr<TSectionTree> Sections;
};

// The sections of a parsed image as a tree of their own, their texts copied.
TNibFile NibFileFromData(const TNibData& data);

// Reads and checks a whole file (codePage is the default for a header without CodePage line):
// ELumkoError "Cannot open file ..." when it cannot be read,
// and ParseNib's messages when it is not a valid notebook, the file named in place of
// MsgInvalidStructure (MsgInvalidFileStructure).
TNibFile ReadNibFile(const std::string& path, TCodePage codePage = TCodePage::Win1251);

// Reads and checks a file as ReadNibFile does, keeping no section: section(level, name,
// content) is called for each in pre-order, its views valid only during the call. A file that
// turns out invalid past the sections already passed still throws ReadNibFile's message.
// encoding, when given, hears the file's encoding (its header's, else codePage) before the
// first section.
void ScanNibFile(const std::string& path, TCodePage codePage,
                 const std::function<void(int, std::string_view, std::string_view)>& section,
                 const std::function<void(TCodePage)>& encoding = {});

// Whether the file begins with the notebook signature "NIB", version 1; false for a file that
// cannot be read (opening it then reports why).
bool HasNibSignature(const std::string& path);

// The outline line for a name: line breaks become blanks and leading blanks and TABs are
// dropped, so every name survives a round trip.
std::string OutlineName(std::string_view name);
// The outline of a tree: per node, level TABs, its name (as OutlineName gives, "(No Name)" when
// that is empty), CR LF.
std::string BuildOutline(const TSectionTree& tree);
// The file of header, tree and the sections' contents, piece by piece.
void WriteNib(const TInfoList& header, const TSectionTree& tree, const TByteSink& sink);
// The same as one image.
std::string BuildNib(const TInfoList& header, const TSectionTree& tree);
