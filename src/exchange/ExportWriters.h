// Export of a notebook's sections to plain text, one HTML page, Markdown, or folders of
// Markdown or text files, all UTF-8 with LF line ends. The writers work on a snapshot taken
// from the notebook, so they may run on another thread while the notebook goes on; the
// notebook itself is never changed. Standard library and core only, so lumko-nib links it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/CodePage.h"
#include "core/FileIO.h"

class TNotebook;
class TTreeNode;

enum class TExportFormat { Text, Html, Markdown, MarkdownFolder, TextFolder };

// The command-line names: "txt", "html", "md", "md-folder", "txt-folder".
std::optional<TExportFormat> ExportFormatFromName(std::string_view name);
const char* ExportFormatName(TExportFormat format);
bool IsFolderFormat(TExportFormat format);
// The file name extension of the format's files, without the dot.
const char* ExportExtension(TExportFormat format);

// One section as exported: name and text in the notebook's code page as stored (text lines
// ended by CR LF), its level among the exported sections (0 is the top) and the index of its
// nearest exported ancestor (-1 for none). The text lies in its snapshot's TextStore.
struct TExportSection {
    std::string Name;
    std::string_view Text;
    int Level = 0;
    int Parent = -1;
};

struct TExportSnapshot {
    TCodePage CodePage = TCodePage::Win1251;
    std::string Title; // the header's Name, UTF-8; empty when it has none
    // The header fields chosen for the export, label and value in UTF-8; empty ones left out.
    std::vector<std::pair<std::string, std::string>> Fields;
    std::vector<TExportSection> Sections;
    // The texts of all sections one after the other: one allocation, filled by many threads
    // and freed at once. Shared, so that a copy of the snapshot holds it too.
    std::shared_ptr<const char[]> TextStore;
};

// Copies nodes (in tree order) and, with header set, the header's fields out of the notebook.
// A section's level counts only its exported ancestors, so a subtree starts at the top. The
// texts are copied by several threads at once; the notebook must not change meanwhile.
TExportSnapshot TakeExportSnapshot(const TNotebook& notebook, const std::vector<TTreeNode*>& nodes,
                                   bool header);

// Told how many bytes of section text are written out of how many; it may throw EAbort to
// cancel the export.
using TExportProgress = std::function<void(uint64_t done, uint64_t total)>;

// The first line of a Markdown file written by the export, an HTML comment a renderer does not
// show: it tells the import that the texts are escaped (UnescapeMarkdownLines) and that each
// ends with one line break of the file's own, so that they come back as they were.
inline constexpr std::string_view MarkdownExportMark = "<!-- Lumko notebook -->\n";

// How the one-file writers split the work: blocks of about BlockBytes of section text are
// converted on Threads threads (0: one per core) and written in order. The output is the same
// whatever the split.
struct TExportSplit {
    size_t BlockBytes = size_t{2} << 20;
    size_t Threads = 0;
};

// The one-file formats, written to sink (called on the calling thread only, in pieces of
// about a block each); progress is told on the calling thread too.
void WriteExportText(const TExportSnapshot& s, const TByteSink& sink, const TExportProgress& progress = {},
                     const TExportSplit& split = {});
void WriteExportHtml(const TExportSnapshot& s, const TByteSink& sink, const TExportProgress& progress = {},
                     const TExportSplit& split = {});
void WriteExportMarkdown(const TExportSnapshot& s, const TByteSink& sink,
                         const TExportProgress& progress = {}, const TExportSplit& split = {});

// Markdown of text lines: a line CommonMark would read as a heading, a setext underline, a
// thematic break, a list item, a block quote, a code fence, an HTML block or a link
// reference definition gains a backslash before the character that makes it so, and a line
// that already starts like an escape ("\#", "1\.") gains one more. Nothing else changes, so
// UnescapeMarkdownLines gives the text back byte for byte.
std::string EscapeMarkdownLines(std::string_view utf8Lf);
std::string UnescapeMarkdownLines(std::string_view markdownLf);
// A heading's text with whatever Markdown would read as markup in it escaped.
std::string EscapeMarkdownInline(std::string_view utf8);

// A section name made a safe file name: no "/", "\", NUL, control or other characters some
// file system refuses, no leading "." or "-", no trailing blank or dot, not a reserved
// device name, at most maxBytes bytes of UTF-8, never empty.
std::string SafeFileName(std::string_view utf8Name, size_t maxBytes = 200);

// Where each section's file goes in a folder export, relative to the folder, "/"-separated:
// "<name>.<ext>" for a section without exported children, "<name>/index.<ext>" for one with
// them; names taken by another section of the same folder are numbered "<name> (2)"...
std::vector<std::string> ExportFolderPaths(const TExportSnapshot& s, TExportFormat format);

// The files at out an export would replace (for the question before it); throws ELumkoError
// when one is in the way (a folder where a file must go, or a file where a folder must).
std::vector<std::string> ExistingExportTargets(const TExportSnapshot& s, TExportFormat format,
                                               const std::string& out);

// Writes the export to out: a file for the one-file formats, a folder (made when missing) for
// the folder formats. Every file is written under a temporary name and renamed into place; a
// cancelled or failed export removes what it wrote and leaves what was there before.
void ExportToPath(const TExportSnapshot& s, TExportFormat format, const std::string& out,
                  const TExportProgress& progress = {});
