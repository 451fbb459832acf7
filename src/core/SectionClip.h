// Sections on the clipboard: the program's own form (a small NIB whose header names its code
// page) and the plain text any editor takes, and their checks on the way back in. Pure
// functions over bytes; the window moves them to and from the system clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/CodePage.h"
#include "core/DeletedSections.h"

inline constexpr const char* ClipSectionsType = "application/x-lumko-sections";
// Beside it, the payload's size as decimal text, so a paste can refuse a big one unread.
inline constexpr const char* ClipSizeType = "application/x-lumko-sections-size";
inline constexpr uint64_t MaxClipSize = uint64_t{256} << 20;
// A paste holds the payload, its parse and the sections built from it for a while.
inline constexpr uint64_t ClipMemoryPerByte = 4;

// Why a payload of size bytes is not read while available bytes of memory are free (0: not
// known); empty when it may be.
std::string ClipSizeRefusal(uint64_t size, uint64_t available);

// Sections (a subtree in pre-order, as AppendSubtree copies it) as the program's payload.
std::string BuildClipSections(const std::vector<TDeletedSection>& sections, TCodePage cp);
// The sections of a payload, in pre-order and in the code page cp; ELumkoError when it is no
// valid notebook (the file checks), is too big, holds no section or text cp cannot hold.
std::vector<TDeletedSection> ParseClipSections(std::string_view payload, TCodePage cp);

// The plain-text form (UTF-8, LF): the outline as names indented by TABs, then each
// section's name and text, a blank line after each part.
std::string ClipPlainText(const std::vector<TDeletedSection>& sections, TCodePage cp);
// One section for plain text (UTF-8): named after its first line, holding the whole text;
// ELumkoError when cp cannot hold it.
TDeletedSection SectionFromPlainText(std::string_view utf8, TCodePage cp);
