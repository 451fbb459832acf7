// The Unicode rules of a search in a UTF-8 notebook's stored text, taken from Qt Core so that
// the find dialog, Find all and lumko-nib grep compare alike: Unicode's simple case folding of
// each character (as QChar::toCaseFolded has it; a character beyond U+FFFF and an invalid
// byte match only themselves, as in the editor) and letters, digits and '_' as the characters
// of words (within U+FFFF, as the editor's search sees them).
#pragma once

#include <QString>

#include "core/TextSearch.h"

// For each character of text, every UTF-8 form that matches it: its own, and without
// matchCase those of every character of the same fold.
TUtf8Pattern Utf8SearchPattern(const QString& text, bool matchCase);
// A TIsWordChar; context is not used.
bool IsUnicodeWordChar(char32_t c, const void* context);
// Hands both to the core's searches (SetUtf8SearchRules), for lumko-nib grep.
void InstallUtf8SearchRules();
