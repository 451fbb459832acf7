// The searches of the find dialog on the notebook of a workbench: search once (in the shown
// section, optionally walking on through the sections in tree order), replace once, replace
// all. The shown section is searched in the editor; the sections a walk passes are searched in
// their stored text, and only the sections the walk stops at are shown, so a walk over a large
// notebook costs about a search of its bytes. The history and the final selection are those of
// showing each section in turn. The workbench must outlive it.
#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "core/CodePage.h"
#include "core/TextSearch.h"

class TTreeNode;
class TWorkbench;

// How the searches fold the case of a byte of cp: to the byte of its lower-case character in
// Unicode, or to itself when the page holds no such byte.
std::array<char, 256> ByteCaseFolding(TCodePage cp);

struct TFindRequest {
    QString Text;
    bool MatchCase = false;
    bool WholeWord = false;
    TSearchDirection Direction = TSearchDirection::Down;
    bool AllSections = false; // "Each section"
};

class TSectionSearch {
public:
    explicit TSectionSearch(TWorkbench& workbench);
    ~TSectionSearch();

    // Selects the match and scrolls it into view when found. A walk that takes more than a
    // second shows progress; cancelling it ends the command with EAbort and changes nothing.
    bool SearchOnce(const TFindRequest& request);
    // With prompt, asks before replacing (Yes, No).
    void ReplaceOnce(const TFindRequest& request, const QString& replacement, bool prompt);
    // With prompt, asks at each match (Yes, No, Cancel). Every search after the first starts
    // past the last replacement or skipped match; without prompt a section's replacements are
    // one edit, undone in one step.
    void ReplaceAll(const TFindRequest& request, const QString& replacement, bool prompt);

private:
    struct TTables;
    // The rules for the editor's UTF-16 text and for stored bytes, kept per code page.
    const TTables& Tables();
    TSearchRules<char16_t> EditorRules(const TFindRequest& request);
    TSearchRules<char> StoredRules(const TFindRequest& request);
    // The same rules for a UTF-8 notebook's stored text.
    TUtf8Pattern StoredUtf8Pattern(const TFindRequest& request);
    // Step 1: the first section in tree order for Everywhere over each section.
    void ShowStartSection(const TFindRequest& request);
    // The shown text, line breaks as '\n'.
    QString EditorText() const;
    // Where to search the shown text: from its selection in the section a command starts in,
    // the whole text in a section the walk entered.
    TSearchRange Range(const TFindRequest& request, const QString& text, bool entered) const;
    void SelectMatch(int64_t start, int64_t length);
    // Walks on from the shown section to the next one (in the direction) that holds a match
    // anywhere in its text, records every section passed in the history, and shows the one
    // it stops at: that section, or the last reached when none matches. Returns whether it
    // stopped at a match.
    bool WalkOn(const TFindRequest& request);
    // Replace all without prompt: puts replacement in place of the length-long match at
    // each start (ascending) as one undo step, and the caret after the last one.
    void ApplyAll(const std::vector<int64_t>& starts, int64_t length, const QString& replacement);

    TWorkbench& W;
    std::unique_ptr<TTables> FTables;
};
