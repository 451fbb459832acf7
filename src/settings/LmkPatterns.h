// The text patterns as the settings store keeps them: the section "Options\Templates" with
// "Count" and, for each pattern i from 0, "Name<i>" and "Text<i>". Until the user has stored a
// list the examples of DefaultPatterns() stand in. Reads never throw; a write raises
// ELumkoError as the store's setters do and changes nothing then.
#pragma once

#include <vector>

#include "core/TextPatterns.h"

class TLmkRegFile;

inline constexpr const char* PatternsSection = "Options\\Templates";
// A settings file claiming more is read up to here.
inline constexpr int MaxPatterns = 1000;

std::vector<TTextPattern> ReadPatterns(TLmkRegFile& store);
// In one write; names hold no line breaks (they are cut at the first one).
void WritePatterns(TLmkRegFile& store, const std::vector<TTextPattern>& patterns);
