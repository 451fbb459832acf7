/*
 * Gives typed access to the settings: strings, numbers, switches, byte blocks, file lists, and the
 * toolbar and print layouts, all kept in a TRegStore. Reads look a value up in Store->Data() and
 * answer a missing or unusable one with a default or an empty result. Writes go through
 * Store->Modify(), whose lambda edits the data in place. The named getters and setters are thin
 * layers over the general ones and fix the section, the name and the default. The recent and
 * favorites lists also depend on a capacity stored under "Main".
 */
#include "settings/LmkRegFile.h"

#include <algorithm>
#include <cstdint>
#include <locale.h>
#include <string_view>
#include <wctype.h>

#include "core/Errors.h"
#include "core/HelpLinks.h"
#include "core/uUtils.h"
#include "settings/RegStore.h"

// Owned by CreateRegFile() and FreeRegFile(); null before the first and after the second.
TLmkRegFile* RegFile = nullptr;

static const char MainSection[] = "Main";
static const char ToolBarSection[] = "Main\\ToolBar";
static const char RecentSection[] = "Recent";
static const char FavoriteSection[] = "FavoriteList";
static const char PrintSection[] = "Print";

// One length byte, 8 name bytes, 4 for the width and 2 flags make 15; seven bars take 105 bytes.
// The offsets in ReadToolBarsData() and the order of writing in WriteToolBarsData() must agree
// with this.
static const size_t ToolBarRecordSize = 15;
static const size_t ToolBarsDataSize = ToolBarRecordSize * 7;
// One tag byte, 4 for the left position and 1 flag.
static const size_t ToolButtonRecordSize = 6;
static const size_t MarginsSize = 16;
static const size_t ToolBarNameMax = 8;

// ---- the binary layouts ----

static void PutInt32(std::vector<uint8_t>& Out, int32_t Value) {
    // Lowest byte first, whatever the machine's own order: 592 (0x250) becomes 50 02 00 00. The
    // unsigned copy gives negative values a defined bit pattern to shift.
    const uint32_t v = static_cast<uint32_t>(Value);
    for (int shift = 0; shift < 32; shift += 8)
        Out.push_back(static_cast<uint8_t>(v >> shift));
}

// The caller guarantees four readable bytes. They are widened to unsigned before the shift,
// because a byte of 0x80 or more moved up by 24 would not fit a signed int.
static int32_t GetInt32(const uint8_t* In) {
    return static_cast<int32_t>(In[0] | static_cast<uint32_t>(In[1]) << 8 |
                                static_cast<uint32_t>(In[2]) << 16 |
                                static_cast<uint32_t>(In[3]) << 24);
}

// The readers take any non-zero byte as true, so a stored 1 counts as well.
static uint8_t FlagByte(bool Value) {
    return Value ? 0xFF : 0;
}

// ---- reading stored values leniently ----

static std::string StringOf(const TRegValue* Value, const std::string& Default) {
    // A value of another kind counts as missing: a number is not turned into text.
    return Value && Value->Kind == TRegKind::String ? Value->Text : Default;
}

// Accepts blanks around the number and one sign; "12a", "-" and an empty text fail. Out is set on
// success alone, so the caller's default survives a failure.
static bool ParseDecimal(std::string_view s, int32_t& Out) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty())
        return false;
    int64_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        // Stopping here keeps n far from overflowing, however many digits follow. 2147483648
        // itself must pass, since with a minus sign it is the smallest int32_t; without one, the
        // range check below refuses it.
        if (n > int64_t(1) << 31)
            return false;
    }
    if (negative)
        n = -n;
    if (n > INT32_MAX || n < INT32_MIN)
        return false;
    Out = static_cast<int32_t>(n);
    return true;
}

static int32_t IntegerOf(const TRegValue* Value, int32_t Default) {
    if (!Value)
        return Default;
    // The 32 bits are taken as signed, so 0xFFFFFFFF reads as -1. This undoes the cast to unsigned
    // in WriteInteger().
    if (Value->Kind == TRegKind::Dword)
        return static_cast<int32_t>(Value->Number);
    int32_t n = Default;
    if (Value->Kind == TRegKind::String && ParseDecimal(Value->Text, n))
        return n;
    return Default;
}

// The section's texts in store order, at most Max of them: a file list is read no further
// than its capacity, however many values the file holds.
static std::vector<std::string> ListOf(const TRegSection* Section,
                                       size_t Max = static_cast<size_t>(-1)) {
    std::vector<std::string> list;
    if (!Section)
        return list;
    for (const TRegEntry& e : Section->Values) {
        // Tested before anything is added, so a Max of 0 gives an empty list.
        if (list.size() >= Max)
            break;
        // Empty texts and other kinds are passed over and do not use up Max.
        if (e.Value.Kind == TRegKind::String && !e.Value.Text.empty())
            list.push_back(e.Value.Text);
    }
    return list;
}

// Without a usable number the capacity is 4. A negative one is raised to 0 before the cast, which
// would otherwise turn -1 into a huge size and lift the limit. There is no upper bound here;
// LmkOptions.cpp applies that when it reads or writes the options.
static size_t CapacityOf(const TRegData& Data, const char* MaxIdent) {
    return static_cast<size_t>(
        std::max(IntegerOf(FindRegValue(Data, MainSection, MaxIdent), 4), 0));
}

static void PutList(TRegData& Data, const std::string& Section, const std::string& Prefix,
                    const std::vector<std::string>& List) {
    std::vector<TRegEntry> values;
    // Names are numbered afresh from 0 in list order, so two recent files become RecentFile0 and
    // RecentFile1 whatever they were called before.
    values.reserve(List.size());
    for (size_t i = 0; i < List.size(); ++i)
        values.push_back(
            {FormatStr("%s%d", Prefix.c_str(), static_cast<int>(i)), RegText(List[i])});
    PutRegValues(Data, Section, std::move(values));
}

// ---- letter case ----

// One code point of UTF-8 at Pos; a byte that starts no valid sequence stands for itself, set
// apart from every character.
static uint32_t NextChar(const std::string& s, size_t& Pos) {
    // Pos must be inside s; SameFileNameText() checks that before each call.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(Pos);
    size_t len = 0; // 0: no valid start byte
    // C0 and C1 could only start overlong forms, and F5 and up would pass U+10FFFF, so neither
    // counts as a start byte.
    if (b < 0x80)
        len = 1;
    else if (b >= 0xC2 && b < 0xE0)
        len = 2;
    else if (b >= 0xE0 && b < 0xF0)
        len = 3;
    else if (b >= 0xF0 && b < 0xF5)
        len = 4;
    // A sequence cut off by the end of the text is handled like a stray byte. The top bit keeps it
    // apart: a lone E9 gives 0x800000E9, which never equals the letter U+00E9.
    if (len == 1 || len == 0 || Pos + len > s.size()) {
        ++Pos;
        return len == 1 ? b : 0x80000000u | b;
    }
    // Keeps the payload bits of the start byte: the mask is 1F for two bytes, 0F for three and 07
    // for four.
    uint32_t c = b & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        // Only the start byte is used up, so the next call looks at the following bytes afresh and
        // a valid character among them is not lost.
        if ((byte(Pos + i) & 0xC0) != 0x80) {
            ++Pos;
            return 0x80000000u | b;
        }
        c = c << 6 | (byte(Pos + i) & 0x3F);
    }
    Pos += len;
    return c;
}

static uint32_t FoldChar(uint32_t c) {
    // A locale of its own: the program's global locale is not ours to change.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (c >= 0x80000000u)
        return c;
    // ASCII needs no locale, and if "C.UTF-8" could not be made, only A to Z are folded; other
    // letters then match in the same case alone.
    if (c < 0x80 || !utf8)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return static_cast<uint32_t>(::towlower_l(static_cast<wint_t>(c), utf8));
}

// Each text has its own position because the two cases of a letter can differ in UTF-8 length. For
// the same reason unequal sizes are no early proof of a difference.
bool SameFileNameText(const std::string& A, const std::string& B) {
    size_t i = 0, j = 0;
    while (i < A.size() && j < B.size())
        if (FoldChar(NextChar(A, i)) != FoldChar(NextChar(B, j)))
            return false;
    // Both must be used up: "a.lmk" is not the same as "a.lmk2", though the loop finds no
    // difference.
    return i == A.size() && j == B.size();
}

// ---- TLmkRegFile ----

TLmkRegFile::TLmkRegFile(const std::string& FileName)
    : Store(std::make_unique<TRegStore>(FileName)) {}

TLmkRegFile::~TLmkRegFile() = default;

const std::string& TLmkRegFile::GetFileName() const {
    return Store->GetFileName();
}

bool TLmkRegFile::IsMemoryOnly() {
    // Called for its effect on the store, not its result: the state is asked for only after the
    // data has been requested.
    Store->Data();
    return Store->IsMemoryOnly();
}

std::string TLmkRegFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default) {
    return StringOf(FindRegValue(Store->Data(), Section, Ident), Default);
}

void TLmkRegFile::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value) {
    Store->Modify([&](TRegData& d) { PutRegValue(d, Section, Ident, RegText(Value)); });
}

int32_t TLmkRegFile::ReadInteger(const std::string& Section, const std::string& Ident,
                                 int32_t Default) {
    return IntegerOf(FindRegValue(Store->Data(), Section, Ident), Default);
}

void TLmkRegFile::WriteInteger(const std::string& Section, const std::string& Ident,
                               int32_t Value) {
    Store->Modify([&](TRegData& d) {
        // Keeps the kind a value already has: a number stored as text stays text, and anything
        // else becomes a dword. The lookup is inside Modify(), so the kind is judged on the same
        // data that is changed.
        const TRegValue* old = FindRegValue(d, Section, Ident);
        PutRegValue(d, Section, Ident,
                    old && old->Kind == TRegKind::String ? RegText(std::to_string(Value))
                                                         : RegDword(static_cast<uint32_t>(Value)));
    });
}

bool TLmkRegFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default) {
    // Any non-zero number is true, as text or as a dword. A word such as "yes" does not parse and
    // gives Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TLmkRegFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
    // Passes text whatever kind was stored before, unlike WriteInteger(); ReadBool() parses it
    // back.
    WriteString(Section, Ident, Value ? "1" : "0");
}

std::vector<uint8_t> TLmkRegFile::ReadBinaryStream(const std::string& Section,
                                                   const std::string& Ident) {
    const TRegValue* v = FindRegValue(Store->Data(), Section, Ident);
    if (!v || v->Kind != TRegKind::Binary)
        return {};
    return v->Bytes;
}

void TLmkRegFile::WriteBinaryStream(const std::string& Section, const std::string& Ident,
                                    const std::vector<uint8_t>& Value) {
    Store->Modify([&](TRegData& d) { PutRegValue(d, Section, Ident, RegBinary(Value)); });
}

bool TLmkRegFile::ValueExists(const std::string& Section, const std::string& Ident) {
    return FindRegValue(Store->Data(), Section, Ident) != nullptr;
}

bool TLmkRegFile::SectionExists(const std::string& Section) {
    return FindRegSection(Store->Data(), Section) != nullptr;
}

void TLmkRegFile::EraseSection(const std::string& Section) {
    Store->Modify([&](TRegData& d) { EraseRegSection(d, Section); });
}

void TLmkRegFile::WriteSectionTexts(
    const std::string& Section, const std::vector<std::pair<std::string, std::string>>& Values) {
    std::vector<TRegEntry> entries;
    entries.reserve(Values.size());
    for (const auto& [name, text] : Values)
        entries.push_back({name, RegText(text)});
    // The whole set goes over in one change, which WritePatterns() relies on to keep its count and
    // texts together. The lambda moves the entries out, so it is good for one run only.
    Store->Modify([&](TRegData& d) { PutRegValues(d, Section, std::move(entries)); });
}

void TLmkRegFile::ReadSectionValues(const std::string& Section, std::vector<std::string>& Strings) {
    Strings = ListOf(FindRegSection(Store->Data(), Section));
}

// This class holds nothing back to flush: each setter hands its change to Modify() at once.
void TLmkRegFile::UpdateFile() {}

// The list of Section, up to the capacity that MaxIdent sets.
void TLmkRegFile::ReadCappedList(const char* Section, const char* MaxIdent,
                                 std::vector<std::string>* List) {
    if (List) {
        // One reference serves both lookups, so the list and its capacity come from the same data.
        const TRegData& d = Store->Data();
        *List = ListOf(FindRegSection(d, Section), CapacityOf(d, MaxIdent));
    }
}

void TLmkRegFile::ReadList(const std::string& Section, std::vector<std::string>* List) {
    if (List)
        ReadSectionValues(Section, *List);
}

void TLmkRegFile::WriteList(const std::string& Section, const std::string& Prefix,
                            const std::vector<std::string>* List) {
    // A null List changes nothing, whereas an empty one is written as an empty list.
    if (List)
        Store->Modify([&](TRegData& d) { PutList(d, Section, Prefix, *List); });
}

int32_t TLmkRegFile::ReadWindowLeft() {
    return ReadInteger(MainSection, "WindowLeft", 10);
}
int32_t TLmkRegFile::ReadWindowTop() {
    return ReadInteger(MainSection, "WindowTop", 10);
}
int32_t TLmkRegFile::ReadWindowWidth() {
    return ReadInteger(MainSection, "WindowWidth", 592);
}
int32_t TLmkRegFile::ReadWindowHeight() {
    return ReadInteger(MainSection, "WindowHeight", 400);
}
int32_t TLmkRegFile::ReadWindowState() {
    return ReadInteger(MainSection, "WindowState", 0);
}
void TLmkRegFile::WriteWindowLeft(int32_t Value) {
    WriteInteger(MainSection, "WindowLeft", Value);
}
void TLmkRegFile::WriteWindowTop(int32_t Value) {
    WriteInteger(MainSection, "WindowTop", Value);
}
void TLmkRegFile::WriteWindowWidth(int32_t Value) {
    WriteInteger(MainSection, "WindowWidth", Value);
}
void TLmkRegFile::WriteWindowHeight(int32_t Value) {
    WriteInteger(MainSection, "WindowHeight", Value);
}
void TLmkRegFile::WriteWindowState(int32_t State) {
    WriteInteger(MainSection, "WindowState", State);
}

void TLmkRegFile::ReadToolBarsData(TToolBarsRegData& Data) {
    Data = DefaultToolBarsData();
    const std::vector<uint8_t> bytes = ReadBinaryStream(ToolBarSection, "ToolBarsData");
    // The loop below reads 15 bytes for each bar without further checks, so a block of any other
    // size leaves the defaults set above.
    if (bytes.size() != ToolBarsDataSize)
        return;
    for (size_t i = 0; i < Data.size(); ++i) {
        const uint8_t* r = bytes.data() + i * ToolBarRecordSize;
        // A stored length of 200 is held to 8, or the name would run on into the width and the
        // next records.
        const size_t len = std::min<size_t>(r[0], ToolBarNameMax);
        Data[i].Name.assign(reinterpret_cast<const char*>(r + 1), len);
        Data[i].Width = GetInt32(r + 9);
        Data[i].Break = r[13] != 0;
        Data[i].Visible = r[14] != 0;
    }
}

void TLmkRegFile::WriteToolBarsData(const TToolBarsRegData& Data) {
    std::vector<uint8_t> bytes;
    bytes.reserve(ToolBarsDataSize);
    for (const TToolBarRegData& t : Data) {
        const size_t len = std::min(t.Name.size(), ToolBarNameMax);
        bytes.push_back(static_cast<uint8_t>(len));
        // The name always fills 8 bytes, padded with zeros, so the fields after it keep their
        // offsets. A longer name is cut by bytes, not characters.
        for (size_t k = 0; k < ToolBarNameMax; ++k)
            bytes.push_back(k < len ? static_cast<uint8_t>(t.Name[k]) : 0);
        PutInt32(bytes, t.Width);
        bytes.push_back(FlagByte(t.Break));
        bytes.push_back(FlagByte(t.Visible));
    }
    WriteBinaryStream(ToolBarSection, "ToolBarsData", bytes);
}

void TLmkRegFile::ReadToolBarButtons(int Index, TToolButtonsRegData& Data) {
    Data.clear();
    const std::vector<uint8_t> bytes =
        ReadBinaryStream(ToolBarSection, FormatStr("ToolBar%d", Index));
    // A missing value passes this test too, as 0 bytes, and leaves Data empty. A length such as 8
    // is refused whole instead of yielding one button and a broken rest.
    if (bytes.size() % ToolButtonRecordSize != 0)
        return;
    for (size_t at = 0; at < bytes.size(); at += ToolButtonRecordSize)
        Data.push_back({bytes[at], GetInt32(&bytes[at + 1]), bytes[at + 5] != 0});
}

void TLmkRegFile::WriteToolBarButtons(int Index, const TToolButtonsRegData& Data) {
    std::vector<uint8_t> bytes;
    bytes.reserve(Data.size() * ToolButtonRecordSize);
    for (const TToolButtonRegData& b : Data) {
        bytes.push_back(b.Tag);
        PutInt32(bytes, b.Left);
        bytes.push_back(FlagByte(b.Visible));
    }
    WriteBinaryStream(ToolBarSection, FormatStr("ToolBar%d", Index), bytes);
}

void TLmkRegFile::AddToList(const std::string& Section, const std::string& Prefix,
                            const std::string& MaxIdent, const std::string& FileName) {
    // Read, change and write under one lock, so that another program's addition is not lost.
    // The list is what the menus show, the entries up to the capacity; those past it stay in
    // the file until a new name comes in.
    Store->Modify([&](TRegData& d) {
        // Taken from d, the data being changed, rather than through ReadInteger(), so that
        // capacity and list belong together.
        const size_t max = CapacityOf(d, MaxIdent.c_str());
        std::vector<std::string> list = ListOf(FindRegSection(d, Section), max);
        // A name already listed, in whatever letter case, ends the change here: it is neither
        // moved to the front nor respelled.
        for (const std::string& s : list)
            if (SameFileNameText(s, FileName))
                return;
        list.insert(list.begin(), FileName);
        // The last entry makes room: with a capacity of 4 and four names stored, the fourth drops
        // out. With a capacity of 0 the new name itself goes and the list is written empty.
        if (list.size() > max)
            list.resize(max);
        PutList(d, Section, Prefix, list);
    });
}

int32_t TLmkRegFile::ReadMaxRecentCount() {
    return ReadInteger(MainSection, "MaxRecentCount", 4);
}

void TLmkRegFile::ReadRecentList(std::vector<std::string>* List) {
    ReadCappedList(RecentSection, "MaxRecentCount", List);
}

void TLmkRegFile::WriteRecentList(const std::vector<std::string>* List) {
    WriteList(RecentSection, "RecentFile", List);
}

std::string TLmkRegFile::ReadRecentFile(int Index) {
    // Looks the value up by its name and ignores the capacity. The index matches a position in
    // ReadRecentList() only while the values are numbered in store order without gaps, as
    // PutList() writes them.
    return ReadString(RecentSection, FormatStr("RecentFile%d", Index), "");
}

void TLmkRegFile::AddRecentFile(const std::string& FileName) {
    AddToList(RecentSection, "RecentFile", "MaxRecentCount", FileName);
}

int32_t TLmkRegFile::ReadMaxFavoriteCount() {
    return ReadInteger(MainSection, "MaxFavoriteCount", 4);
}

void TLmkRegFile::ReadFavoriteList(std::vector<std::string>* List) {
    ReadCappedList(FavoriteSection, "MaxFavoriteCount", List);
}

void TLmkRegFile::WriteFavoriteList(const std::vector<std::string>* List) {
    WriteList(FavoriteSection, "FavoriteFile", List);
}

std::string TLmkRegFile::ReadFavoriteFile(int Index) {
    return ReadString(FavoriteSection, FormatStr("FavoriteFile%d", Index), "");
}

void TLmkRegFile::AddFavoriteFile(const std::string& FileName) {
    AddToList(FavoriteSection, "FavoriteFile", "MaxFavoriteCount", FileName);
}

bool TLmkRegFile::ReadToolBarCaptions() {
    return ReadBool("FavoriteDlg", "ToolBarCaptions", true);
}

void TLmkRegFile::WriteToolBarCaptions(bool Value) {
    WriteBool("FavoriteDlg", "ToolBarCaptions", Value);
}

bool TLmkRegFile::ReadPrintContents() {
    return ReadBool(PrintSection, "PrintContents", false);
}
void TLmkRegFile::WritePrintContents(bool Value) {
    WriteBool(PrintSection, "PrintContents", Value);
}
bool TLmkRegFile::ReadPrintInfo() {
    return ReadBool(PrintSection, "PrintInfo", false);
}
void TLmkRegFile::WritePrintInfo(bool Value) {
    WriteBool(PrintSection, "PrintInfo", Value);
}

void TLmkRegFile::ReadPrintMargins(TMarginsRect& Margins) {
    // Set first, so a missing block or one that is not 16 bytes long leaves the defaults.
    Margins = DefaultPrintMargins();
    const std::vector<uint8_t> bytes = ReadBinaryStream(PrintSection, "PrintMargins");
    if (bytes.size() != MarginsSize)
        return;
    Margins = {GetInt32(&bytes[0]), GetInt32(&bytes[4]), GetInt32(&bytes[8]), GetInt32(&bytes[12])};
}

void TLmkRegFile::WritePrintMargins(const TMarginsRect& Margins) {
    std::vector<uint8_t> bytes;
    // The order must stay that of the reads in ReadPrintMargins(): left at byte 0, top at 4, right
    // at 8, bottom at 12.
    for (int32_t v : {Margins.Left, Margins.Top, Margins.Right, Margins.Bottom})
        PutInt32(bytes, v);
    WriteBinaryStream(PrintSection, "PrintMargins", bytes);
}

// ---- the help commands' addresses ----

std::string TLmkRegFile::ReadFeedbackAddress() {
    std::string value = ReadString(MainSection, "FeedbackAddress", DefaultFeedbackAddress);
    // The stored text can be edited outside the program, so one without the expected form gives
    // way to the default. The two getters below do the same, each with the check for its own kind
    // of address.
    return IsMailtoAddress(value) ? value : DefaultFeedbackAddress;
}

std::string TLmkRegFile::ReadWebSiteAddress() {
    std::string value = ReadString(MainSection, "WebSiteAddress", DefaultWebSiteAddress);
    return IsWebAddress(value) ? value : DefaultWebSiteAddress;
}

std::string TLmkRegFile::ReadContactAddress() {
    std::string value = ReadString(MainSection, "ContactAddress", DefaultContactAddress);
    return IsMailAddress(value) ? value : DefaultContactAddress;
}

// ---- the program's instance ----

void CreateRegFile() {
    // Nothing happens here on the first call. On a later one the old object goes, and pointers
    // kept to it must not be used any more.
    delete RegFile;
    RegFile = new TLmkRegFile(TRegStore::DefaultFileName());
    // Only other programs read "InstallDir": failing to record it must not stop the start;
    // the next setting the user changes reports the trouble.
    try {
        RegFile->WriteString("", "InstallDir", ProgramFolder());
    } catch (const ELumkoError&) {
    }
}

void FreeRegFile() {
    // Makes a second call harmless, together with the reset to null at the end.
    if (!RegFile)
        return;
    RegFile->UpdateFile();
    delete RegFile;
    RegFile = nullptr;
}
