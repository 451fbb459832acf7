/*
 * Carries sections over the clipboard as a notebook image for pasting between notebooks and as
 * plain UTF-8 text for other programs. The image names its code page in its header, from which
 * ParseClipSections recodes names and texts for the target notebook. Characters the target cannot
 * hold make the whole paste fail with ELumkoError rather than being replaced.
 */
#include "core/SectionClip.h"


#include "core/Errors.h"
#include "core/InfoList.h"
#include "core/Lifecycle.h"
#include "core/NibFormat.h"
#include "core/SectionTree.h"
#include "core/uSection.h"

namespace {

constexpr const char* MsgClipRefused = "The sections on the clipboard cannot be pasted: %s";
constexpr const char* MsgClipLossy =
    "The clipboard holds characters that the notebook's code page cannot hold";

// Rounds up, so one byte over a whole number of megabytes shows as the next one and a refused size
// does not look equal to such a limit.
long long Megabytes(uint64_t bytes) {
    return static_cast<long long>((bytes + (uint64_t{1} << 20) - 1) >> 20);
}

std::string RecodeOrRefuse(std::string_view bytes, TCodePage from, TCodePage to) {
    // With equal code pages the bytes pass through as they are, without a test of their
    // characters.
    if (from == to)
        return std::string(bytes);
    TEncoded encoded = Recode(bytes, from, to);
    if (!encoded.Ok())
        throw ELumkoError(MsgClipLossy);
    return std::move(encoded.Bytes);
}

} // namespace

// An empty result means no objection, and a size of exactly MaxClipSize still passes. An available
// of 0 skips the memory test.
std::string ClipSizeRefusal(uint64_t size, uint64_t available) {
    if (size > MaxClipSize)
        return FormatStr("The clipboard holds too much to paste: %lld MB, and at most %lld MB "
                         "can be pasted.",
                         Megabytes(size), Megabytes(MaxClipSize));
    // Dividing the available memory avoids the overflow that multiplying size could bring.
    if (available != 0 && size > available / ClipMemoryPerByte)
        return FormatStr("The clipboard holds too much to paste: its %lld MB need more memory "
                         "than is available (%lld MB).",
                         Megabytes(size), Megabytes(available));
    return {};
}

std::string BuildClipSections(const std::vector<TDeletedSection>& sections, TCodePage cp) {
    TSectionTree copy;
    InsertSections(copy, nullptr, 0, sections);
    TInfoList header;
    header.SetValue(CodePageKey, std::to_string(static_cast<int>(cp)));
    return BuildNib(header, copy);
}

std::vector<TDeletedSection> ParseClipSections(std::string_view payload, TCodePage cp) {
    // Tested before parsing, so an oversized payload costs no further memory; the 0 leaves only
    // the fixed limit in force.
    if (const std::string refusal = ClipSizeRefusal(payload.size(), 0); !refusal.empty())
        throw ELumkoError(refusal);
    TNibData data;
    try {
        data = ParseNib(payload, cp);
    } catch (const ELumkoError& e) {
        throw ELumkoError(FormatStr(MsgClipRefused, e.what()));
    }
    if (data.Items.empty())
        throw ELumkoError(FormatStr(MsgClipRefused, "it holds no section"));
    // The reader has taken the payload's encoding from its header.
    const TCodePage from = data.CodePage;
    std::vector<TDeletedSection> sections;
    sections.reserve(data.Items.size());
    for (const TNibItem& item : data.Items) {
        TDeletedSection s;
        s.Level = item.Level;
        // A throw here or in the next line drops the whole list, so the caller never gets some of
        // the sections.
        s.Name = RecodeOrRefuse(item.Name, from, cp);
        s.Content = RecodeOrRefuse(item.Content, from, cp);
        sections.push_back(std::move(s));
    }
    return sections;
}

// First the outline, one tab per level, then each section after a blank line. A with text x and an
// empty child B give A, tab B, blank, A, x, blank, B.
std::string ClipPlainText(const std::vector<TDeletedSection>& sections, TCodePage cp) {
    std::string out;
    for (const TDeletedSection& s : sections) {
        // Level must not be negative: the cast would turn it into an enormous count.
        out.append(static_cast<size_t>(s.Level), '\t');
        out += DecodeToUtf8(OutlineName(s.Name), cp);
        out += '\n';
    }
    for (const TDeletedSection& s : sections) {
        out += '\n';
        out += DecodeToUtf8(OutlineName(s.Name), cp);
        out += "\n";
        if (!s.Content.empty()) {
            out += TextToLf(DecodeToUtf8(s.Content, cp));
            if (out.back() != '\n')
                out += '\n';
        }
    }
    return out;
}

// The first line becomes the name but also stays in the text: Milk and Eggs on two lines give the
// name Milk and both lines as content.
TDeletedSection SectionFromPlainText(std::string_view utf8, TCodePage cp) {
    TEncoded encoded = EncodeUtf8(ToCrLf(utf8), cp);
    if (!encoded.Ok())
        throw ELumkoError(MsgClipLossy);
    TDeletedSection s;
    s.Content = std::move(encoded.Bytes);
    // Content must be set first, as the name is cut from it. ToCrLf has made the breaks uniform,
    // so one search is enough; without a break the whole text goes to OutlineName.
    s.Name = OutlineName(std::string_view(s.Content).substr(0, s.Content.find("\r\n")));
    return s;
}
