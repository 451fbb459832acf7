// The rules of a notebook's life that need no window: which way a file opens, the name Save
// derives, the caption, the texts of the questions, how a text file becomes a section and what
// a confirmed rename keeps. Paths and messages are UTF-8; notebook text is code page bytes.
// Plain functions; nothing here holds state.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/CodePage.h"
#include "core/InfoList.h"
#include "core/NibFormat.h"
#include "core/uUtils.h"

inline constexpr const char* AppTitle = "Lumko";
inline constexpr const char* MsgCannotOpen = "Can not open file \"%s\".";
inline constexpr const char* MsgQuerySave = "File \"%s\" is modified. Save changes?";
inline constexpr const char* MsgReplaceFile = "File \"%s\" already exists. Replace it?";
inline constexpr const char* MsgLossyText =
    "Section \"%s\" contains characters that the notebook's code page cannot hold. Store the "
    "notebook as UTF-8, which keeps every character, or save them as \"?\"?";
// The answers to MsgLossyText, in the order Yes, No, Cancel.
inline constexpr const char* LossyStoreUtf8 = "Store as UTF-8";
inline constexpr const char* LossyReplace = "Replace with ?";
inline constexpr const char* MsgLossyName =
    "The name \"%s\" contains characters that the notebook's code page cannot hold.";

// The name part of a path: everything after the last '/'.
inline std::string_view ExtractFileName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The extension of the name part with its dot, as written; empty when the name has no dot.
inline std::string_view ExtractFileExt(std::string_view path) {
    const std::string_view name = ExtractFileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

inline std::string LowerAsciiName(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// path with its extension replaced by ext, or ext added when it has none.
inline std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const std::string_view old = ExtractFileExt(path);
    std::string out(path.substr(0, path.size() - old.size()));
    out += ext;
    return out;
}

enum class TOpenKind {
    Notebook, // ".nib": read as a notebook
    Text,     // ".txt": imported, the notebook stays unmodified
    Foreign   // anything else: imported as text and marked modified, since Save writes NIB
};

// The extension decides, whatever its case.
inline TOpenKind OpenKindOf(std::string_view fileName) {
    const std::string ext = LowerAsciiName(ExtractFileExt(fileName));
    if (ext == ".nib")
        return TOpenKind::Notebook;
    if (ext == ".txt")
        return TOpenKind::Text;
    return TOpenKind::Foreign;
}

// Whether a file name stands for a notebook without a file: its name part is "(No Name)",
// letter case aside.
inline bool IsUnnamed(std::string_view fileName) {
    return LowerAsciiName(ExtractFileName(fileName)) == "(no name)";
}

// The file Save writes for the notebook's FileName: the same name with the extension ".nib".
inline std::string SaveNameFor(std::string_view fileName) {
    return ChangeFileExt(fileName, ".nib");
}

// The window caption: the header's Name (cut short), " - " and the title, or just the title.
inline std::string CaptionText(const TInfoList& info, TCodePage cp) {
    const std::string& name = info.Value("Name");
    return name.empty() ? std::string(AppTitle)
                        : DecodeToUtf8(CutStoredText(name, cp), cp) + " - " + AppTitle;
}

// Each line of text followed by CR LF. CR LF, CR and LF all end a line; a final line break
// does not start another line, so the result ends with exactly one line break (or is empty).
// Works on bytes of any ASCII-based encoding.
inline std::string TextToLines(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        out.append(text.substr(i, end == std::string_view::npos ? text.npos : end - i));
        out += "\r\n";
        if (end == std::string_view::npos)
            break;
        i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

// Text in LF, CR LF or CR lines with CR LF line ends, no line break added or dropped (as the
// notebook stores a text).
inline std::string ToCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32 + 2);
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = text.find_first_of("\r\n", i);
        out.append(text.substr(i, end == std::string_view::npos ? text.npos : end - i));
        if (end == std::string_view::npos)
            break;
        out += "\r\n";
        i = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return out;
}

// Text with every line break (CR LF, CR or LF) made one LF, as an editor holds it.
inline std::string TextToLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    }
    return out;
}

// A text file as it becomes a notebook's only section.
struct TImportedText {
    std::string Shown; // the file's text for the editor: UTF-8, lines ended by LF
    TEncoded Content;  // the section's content in the code page; counts what it cannot hold
    bool Utf8 = false; // the file was read as UTF-8
};

// A file that is valid UTF-8 (a byte order mark is dropped) is read as UTF-8; any other file
// is text in the notebook's code page, where every byte is a character.
inline TImportedText ImportTextImage(std::string_view bytes, TCodePage cp) {
    TImportedText result;
    std::string_view text = bytes;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (IsValidUtf8(text)) {
        result.Utf8 = true;
        result.Shown = TextToLf(text);
        result.Content = EncodeUtf8(TextToLines(text), cp);
    } else {
        result.Shown = TextToLf(DecodeToUtf8(bytes, cp));
        result.Content.Bytes = TextToLines(bytes);
    }
    return result;
}

// The name a section takes when its in-place editor is confirmed with newName, or nullopt
// when it keeps its own: an empty name (after OutlineName drops what the file cannot hold)
// or the same name. Names are code page bytes; the comparison is exact, so a change of
// letter case is a change.
inline std::optional<std::string> EditedName(std::string_view oldName, std::string_view newName) {
    std::string name = OutlineName(newName);
    if (name.empty() || name == oldName)
        return std::nullopt;
    return name;
}
