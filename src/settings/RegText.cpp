// The registry-export text format: parsing (lenient, line by line) and writing, and the
// section-relative helpers over the parsed data. No disk access.
#include "settings/RegStore.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/CodePage.h"
#include "core/Errors.h"

static const char RootKey[] = "HKEY_CURRENT_USER\\Software\\Lumko";

// ---- text helpers ----

static bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

static std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

static char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

static bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

static bool StartsNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && SameAscii(s.substr(0, prefix.size()), prefix);
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// 1 to 8 hex digits and nothing else.
static bool ParseHexNumber(std::string_view s, uint32_t& Out) {
    if (s.empty() || s.size() > 8)
        return false;
    Out = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        Out = Out * 16 + static_cast<uint32_t>(d);
    }
    return true;
}

// ---- TRegIndex ----

static uint64_t NameHash(std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(LowerAscii(c));
        h *= 1099511628211ull;
    }
    // The table takes the low bits, and those of FNV depend on the low bits alone: names that
    // differ in their last digits ("RecentFile%d") would crowd into runs. Mixed, they spread.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// A slot holds the low 32 bits of the name's hash over the position + 1, so that probing and
// growing compare names only when their hashes agree.
static uint32_t SlotHash(uint64_t Slot) {
    return static_cast<uint32_t>(Slot >> 32);
}
static size_t SlotPosition(uint64_t Slot) {
    return static_cast<uint32_t>(Slot) - size_t(1);
}

template <class TNameOf>
void TRegIndex::Update(size_t Size, const TNameOf& NameOf) const {
    if (Size < Count) {
        Slots.clear();
        Count = 0;
    }
    if (Size == Count)
        return;
    if (Slots.size() < 2 * Size) {
        size_t length = 16;
        while (length < 2 * Size)
            length *= 2;
        // What is indexed moves over by its kept hash, its names not read again; it holds
        // no name twice.
        std::vector<uint64_t> old = std::move(Slots);
        Slots.assign(length, 0);
        const size_t mask = length - 1;
        for (const uint64_t slot : old) {
            if (slot == 0)
                continue;
            size_t at = SlotHash(slot) & mask;
            while (Slots[at] != 0)
                at = (at + 1) & mask;
            Slots[at] = slot;
        }
    }
    const size_t mask = Slots.size() - 1;
    for (; Count < Size; ++Count) {
        const std::string_view name = NameOf(Count);
        const uint32_t hash = static_cast<uint32_t>(NameHash(name));
        size_t at = hash & mask;
        while (Slots[at] != 0 &&
               !(SlotHash(Slots[at]) == hash && SameAscii(NameOf(SlotPosition(Slots[at])), name)))
            at = (at + 1) & mask;
        if (Slots[at] == 0) // a later one of the same name is never found
            Slots[at] = uint64_t(hash) << 32 | static_cast<uint32_t>(Count + 1);
    }
}

template <class TNameOf>
size_t TRegIndex::Find(std::string_view Name, size_t Size, const TNameOf& NameOf) const {
    Update(Size, NameOf);
    if (Slots.empty())
        return None;
    const size_t mask = Slots.size() - 1;
    const uint32_t hash = static_cast<uint32_t>(NameHash(Name));
    for (size_t at = hash & mask; Slots[at] != 0; at = (at + 1) & mask)
        if (SlotHash(Slots[at]) == hash && SameAscii(NameOf(SlotPosition(Slots[at])), Name))
            return SlotPosition(Slots[at]);
    return None;
}

// ---- TRegData ----

static bool IsInTree(std::string_view Path, std::string_view Top) {
    if (SameAscii(Path, Top))
        return true;
    return Path.size() > Top.size() && Path[Top.size()] == '\\' &&
           SameAscii(Path.substr(0, Top.size()), Top);
}

const TRegEntry* TRegSection::Find(std::string_view Name) const {
    const size_t at = Index.Find(Name, Values.size(),
                                 [this](size_t i) -> std::string_view { return Values[i].Name; });
    return at == TRegIndex::None ? nullptr : &Values[at];
}

bool TRegSection::Set(std::string_view Name, TRegValue Value) {
    if (TRegEntry* e = const_cast<TRegEntry*>(Find(Name))) {
        if (e->Value == Value)
            return false;
        e->Value = std::move(Value);
        return true;
    }
    Values.push_back(TRegEntry{std::string(Name), std::move(Value)});
    return true;
}

const TRegSection* TRegData::FindSection(std::string_view Path) const {
    const size_t at = Index.Find(Path, Sections.size(),
                                 [this](size_t i) -> std::string_view { return Sections[i].Path; });
    return at == TRegIndex::None ? nullptr : &Sections[at];
}

TRegSection* TRegData::FindSection(std::string_view Path) {
    return const_cast<TRegSection*>(static_cast<const TRegData*>(this)->FindSection(Path));
}

TRegSection& TRegData::AddSection(std::string_view Path) {
    if (TRegSection* s = FindSection(Path))
        return *s;
    Sections.push_back(TRegSection{std::string(Path), {}, {}, {}, {}});
    ++Revision;
    return Sections.back();
}

void TRegData::SetValue(std::string_view Path, std::string_view Name, TRegValue Value) {
    if (AddSection(Path).Set(Name, std::move(Value)))
        ++Revision;
}

void TRegData::EraseTree(std::string_view Path, bool KeepTop) {
    const auto erased = [&](const TRegSection& s) {
        return IsInTree(s.Path, Path) && !(KeepTop && SameAscii(s.Path, Path));
    };
    if (std::none_of(Sections.begin(), Sections.end(), erased))
        return;
    // The lines after an erased key belong to no key: they stay, after the key before it.
    std::vector<TRegSection> kept;
    kept.reserve(Sections.size());
    for (TRegSection& s : Sections) {
        if (!erased(s)) {
            kept.push_back(std::move(s));
            continue;
        }
        std::vector<std::string>& into = kept.empty() ? Lines : kept.back().After;
        into.insert(into.end(), std::make_move_iterator(s.After.begin()),
                    std::make_move_iterator(s.After.end()));
    }
    Sections = std::move(kept);
    Index.Clear();
    ++Revision;
}

// ---- parser ----

// The lines as they stand, each with the CR of a CR LF end: a line kept as it was keeps it.
static std::vector<std::string_view> SplitLines(std::string_view Text) {
    std::vector<std::string_view> lines;
    while (!Text.empty()) {
        const size_t end = Text.find('\n');
        lines.push_back(Text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        Text.remove_prefix(end + 1);
    }
    return lines;
}

static std::string_view WithoutCr(std::string_view Line) {
    if (!Line.empty() && Line.back() == '\r')
        Line.remove_suffix(1);
    return Line;
}

// Reads the quoted text whose opening quote is at Pos and leaves Pos after the closing quote.
// Only \" and \\ are escapes; any other backslash stands for itself.
static bool ReadQuoted(std::string_view Line, size_t& Pos, std::string& Out) {
    ++Pos;
    while (Pos < Line.size()) {
        const char c = Line[Pos++];
        if (c == '"')
            return true;
        if (c == '\\' && Pos < Line.size() && (Line[Pos] == '"' || Line[Pos] == '\\')) {
            Out += Line[Pos++];
            continue;
        }
        Out += c;
    }
    return false;
}

// "xx,xx,..." with blanks allowed around each byte; an empty list is no bytes.
static bool ParseHexBytes(std::string_view s, std::vector<uint8_t>& Out) {
    s = Trim(s);
    if (s.empty())
        return true;
    size_t pos = 0;
    for (;;) {
        while (pos < s.size() && IsBlank(s[pos]))
            ++pos;
        if (pos + 2 > s.size())
            return false;
        const int hi = HexDigit(s[pos]);
        const int lo = HexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0)
            return false;
        Out.push_back(static_cast<uint8_t>(hi * 16 + lo));
        pos += 2;
        while (pos < s.size() && IsBlank(s[pos]))
            ++pos;
        if (pos == s.size())
            return true;
        if (s[pos] != ',')
            return false;
        ++pos;
    }
}

// The text of a hex(1) value: UTF-16LE in version 5 exports, 8-bit (here UTF-8) in REGEDIT4;
// the terminating zero is not part of the text.
static bool DecodeHexText(const std::vector<uint8_t>& Bytes, bool Utf16, std::string& Out) {
    if (!Utf16) {
        Out.assign(Bytes.begin(), Bytes.end());
        if (!Out.empty() && Out.back() == '\0')
            Out.pop_back();
        return true;
    }
    if (Bytes.size() % 2 != 0)
        return false;
    std::vector<uint32_t> units;
    for (size_t i = 0; i < Bytes.size(); i += 2)
        units.push_back(Bytes[i] | static_cast<uint32_t>(Bytes[i + 1]) << 8);
    if (!units.empty() && units.back() == 0)
        units.pop_back();
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] >= 0xE000)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
        AppendUtf8(Out, c);
    }
    return true;
}

static bool ParseValue(std::string_view s, bool Utf16, TRegValue& Value) {
    s = Trim(s);
    if (s.empty())
        return false;
    if (s.front() == '"') {
        size_t pos = 0;
        std::string text;
        if (!ReadQuoted(s, pos, text) || !Trim(s.substr(pos)).empty())
            return false;
        Value = RegText(std::move(text));
        return true;
    }
    if (StartsNoCase(s, "dword:")) {
        // Exactly eight digits, so that a cut-off file does not pass for a smaller number.
        const std::string_view digits = Trim(s.substr(6));
        uint32_t n = 0;
        if (digits.size() != 8 || !ParseHexNumber(digits, n))
            return false;
        Value = RegDword(n);
        return true;
    }
    if (!StartsNoCase(s, "hex"))
        return false;
    s.remove_prefix(3);
    uint32_t type = 3;
    if (!s.empty() && s.front() == '(') {
        const size_t close = s.find(')');
        if (close == std::string_view::npos || !ParseHexNumber(s.substr(1, close - 1), type))
            return false;
        s.remove_prefix(close + 1);
    }
    if (s.empty() || s.front() != ':')
        return false;
    std::vector<uint8_t> bytes;
    if (!ParseHexBytes(s.substr(1), bytes))
        return false;
    if (type == 1) {
        std::string text;
        if (!DecodeHexText(bytes, Utf16, text))
            return false;
        Value = RegText(std::move(text));
        return true;
    }
    Value = RegBinary(std::move(bytes));
    Value.HexType = type;
    return true;
}

// Bytes no text file holds: NUL and the other control characters but tab and line ends.
static bool HasBinary(std::string_view Text) {
    for (char c : Text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return true;
    return false;
}

bool ParseRegText(std::string_view Text, TRegData& Data) {
    Data = TRegData{};
    const std::vector<std::string_view> lines = SplitLines(Text);
    if (lines.empty())
        return false;
    std::string_view first = WithoutCr(lines[0]);
    if (first.substr(0, 3) == "\xEF\xBB\xBF")
        first.remove_prefix(3);
    first = Trim(first);
    bool utf16 = false;
    if (SameAscii(first, "REGEDIT4"))
        utf16 = false;
    else if (first.starts_with("Windows Registry Editor"))
        utf16 = true;
    else
        return false;
    if (HasBinary(Text))
        return false;
    // A first line cut off by the end of the text says nothing of the line ends.
    Data.CrLf = lines.size() > 1 && !lines[0].empty() && lines[0].back() == '\r';

    // Indexes rather than pointers: adding sections moves them. Lines that belong to no key go
    // after the key they follow (Data.Lines before the first).
    ptrdiff_t current = -1;
    ptrdiff_t last = -1;
    // Lines read together (a value run on over several) are kept together, as one text: so
    // written, they are read together again.
    const auto keep = [&](size_t From, size_t To) {
        const char* begin = lines[From].data();
        std::string text(begin, static_cast<size_t>(lines[To - 1].data() - begin) +
                                    lines[To - 1].size());
        // In a CR LF file every kept line goes out with CR LF, whatever it came with.
        if (Data.CrLf && !text.empty() && text.back() == '\r')
            text.pop_back();
        if (current >= 0) {
            TRegSection& s = Data.Sections[static_cast<size_t>(current)];
            s.Lines.push_back(TRegLine{s.Values.size(), std::move(text)});
            return;
        }
        (last < 0 ? Data.Lines : Data.Sections[static_cast<size_t>(last)].After)
            .push_back(std::move(text));
    };
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t from = i;
        const std::string_view line = Trim(WithoutCr(lines[i]));
        if (line.empty())
            continue;
        if (line.front() == ';') {
            keep(from, i + 1);
            continue;
        }
        if (line.front() == '[') {
            current = -1;
            const std::string_view path =
                line.size() >= 2 && line.back() == ']' ? line.substr(1, line.size() - 2) : "";
            if (line.size() < 2 || line.back() != ']' || (!path.empty() && path.front() == '-')) {
                keep(from, i + 1); // a deletion is not a key, nor a header that does not parse
                continue;
            }
            const TRegSection& s = Data.AddSection(path);
            current = last = &s - Data.Sections.data();
            continue;
        }
        std::string name;
        size_t pos = 0;
        if (line.front() == '@')
            pos = 1;
        else if (line.front() != '"' || !ReadQuoted(line, pos, name)) {
            keep(from, i + 1);
            continue;
        }
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        if (pos >= line.size() || line[pos] != '=') {
            keep(from, i + 1);
            continue;
        }
        std::string_view rest = Trim(line.substr(pos + 1));
        std::string joined;
        if (StartsNoCase(rest, "hex")) {
            // Long binary values run on over lines ending in a backslash.
            joined = rest;
            while (!joined.empty() && joined.back() == '\\' && i + 1 < lines.size()) {
                const std::string_view next = Trim(WithoutCr(lines[i + 1]));
                if (next.empty() || HexDigit(next.front()) < 0)
                    break;
                joined.pop_back();
                joined += next;
                ++i;
            }
            rest = joined;
        }
        TRegValue value;
        if (current < 0 || !ParseValue(rest, utf16, value)) {
            keep(from, i + 1);
            continue;
        }
        Data.Sections[static_cast<size_t>(current)].Set(name, std::move(value));
    }
    Data.Revision = 0;
    return true;
}

// ---- writer ----

static void AppendQuoted(std::string& Out, std::string_view s) {
    Out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\')
            Out += '\\';
        Out += c;
    }
    Out += '"';
}

// A quoted value cannot hold a line break, so text with control characters goes as hex(1).
static bool NeedsHexText(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            return true;
    return false;
}

static void AppendHex(std::string& Out, std::string Line, const std::vector<uint8_t>& Bytes,
                      std::string_view Nl) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < Bytes.size(); ++i) {
        Line += digits[Bytes[i] >> 4];
        Line += digits[Bytes[i] & 15];
        if (i + 1 < Bytes.size()) {
            Line += ',';
            if (Line.size() > 76) { // wrapped as regedit does
                Out += Line;
                Out += '\\';
                Out += Nl;
                Line = "  ";
            }
        }
    }
    Out += Line;
    Out += Nl;
}

static void AppendEntry(std::string& Out, const TRegEntry& Entry, std::string_view Nl) {
    std::string line;
    if (Entry.Name.empty())
        line = "@";
    else
        AppendQuoted(line, Entry.Name);
    line += '=';
    const TRegValue& v = Entry.Value;
    switch (v.Kind) {
    case TRegKind::String:
        if (NeedsHexText(v.Text)) {
            std::vector<uint8_t> bytes(v.Text.begin(), v.Text.end());
            bytes.push_back(0);
            AppendHex(Out, line + "hex(1):", bytes, Nl);
            return;
        }
        AppendQuoted(line, v.Text);
        break;
    case TRegKind::Dword:
        line += FormatStr("dword:%08x", static_cast<unsigned>(v.Number));
        break;
    case TRegKind::Binary:
        line += v.HexType == 3 ? std::string("hex:")
                               : FormatStr("hex(%x):", static_cast<unsigned>(v.HexType));
        AppendHex(Out, line, v.Bytes, Nl);
        return;
    }
    Out += line;
    Out += Nl;
}

// Kept lines go out as they were. One that ends in a backslash would run on into a kept line
// after it that starts with a hex digit, so a blank line stands between them; neither of the
// two reads as a value either way.
class TLineWriter {
public:
    TLineWriter(std::string& Out, std::string_view Nl) : Out(Out), Nl(Nl) {}
    void Kept(std::string_view Line) {
        if (RunsOn)
            Out += Nl;
        Out += Line;
        // In an LF file a line that came with CR LF keeps it; one cut off by the end of the
        // file, or with another end than the file's, gets the file's.
        if (Nl == "\n" && !Line.empty() && Line.back() == '\r')
            Out += '\n';
        else
            Out += Nl;
        const std::string_view end = Trim(WithoutCr(Line.substr(Line.rfind('\n') + 1)));
        RunsOn = !end.empty() && end.back() == '\\';
    }
    void Written() { RunsOn = false; }

private:
    std::string& Out;
    std::string_view Nl;
    bool RunsOn = false;
};

std::string FormatRegText(const TRegData& Data) {
    const std::string_view nl = Data.CrLf ? "\r\n" : "\n";
    std::string out = "REGEDIT4";
    out += nl;
    TLineWriter lines(out, nl);
    for (const std::string& line : Data.Lines)
        lines.Kept(line);
    out += nl;
    for (const TRegSection& s : Data.Sections) {
        lines.Written();
        out += '[';
        out += s.Path;
        out += ']';
        out += nl;
        size_t kept = 0;
        for (size_t i = 0; i < s.Values.size(); ++i) {
            for (; kept < s.Lines.size() && s.Lines[kept].Before <= i; ++kept)
                lines.Kept(s.Lines[kept].Text);
            AppendEntry(out, s.Values[i], nl);
            lines.Written();
        }
        for (; kept < s.Lines.size(); ++kept)
            lines.Kept(s.Lines[kept].Text);
        out += nl;
        lines.Written();
        if (!s.After.empty()) {
            for (const std::string& line : s.After)
                lines.Kept(line);
            out += nl;
        }
    }
    return out;
}

// ---- sections relative to the program's key ----

std::string RegKeyPath(std::string_view Section) {
    std::string path = RootKey;
    if (!Section.empty()) {
        path += '\\';
        path += Section;
    }
    return path;
}

const TRegSection* FindRegSection(const TRegData& Data, std::string_view Section) {
    return Data.FindSection(RegKeyPath(Section));
}

const TRegValue* FindRegValue(const TRegData& Data, std::string_view Section,
                              std::string_view Name) {
    const TRegSection* s = FindRegSection(Data, Section);
    const TRegEntry* e = s ? s->Find(Name) : nullptr;
    return e ? &e->Value : nullptr;
}

static bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

static void CheckName(std::string_view Section, std::string_view Name) {
    if (HasLineBreak(Section) || HasLineBreak(Name))
        throw ELumkoError(FormatStr("Invalid settings name \"%.*s\\%.*s\"",
                                    static_cast<int>(Section.size()), Section.data(),
                                    static_cast<int>(Name.size()), Name.data()));
}

// The section and the keys above it, as in the registry and in its exports.
static TRegSection& AddKeys(TRegData& Data, std::string_view Section) {
    Data.AddSection(RootKey);
    for (size_t pos = Section.find('\\'); pos != std::string_view::npos;
         pos = Section.find('\\', pos + 1))
        Data.AddSection(RegKeyPath(Section.substr(0, pos)));
    return Data.AddSection(RegKeyPath(Section));
}

void PutRegValue(TRegData& Data, std::string_view Section, std::string_view Name, TRegValue Value) {
    CheckName(Section, Name);
    if (AddKeys(Data, Section).Set(Name, std::move(Value)))
        ++Data.Revision;
}

void EraseRegSection(TRegData& Data, std::string_view Section) {
    Data.EraseTree(RegKeyPath(Section));
}

void PutRegValues(TRegData& Data, std::string_view Section, std::vector<TRegEntry> Values) {
    if (Values.empty()) {
        EraseRegSection(Data, Section);
        return;
    }
    for (const TRegEntry& e : Values)
        CheckName(Section, e.Name);
    Data.EraseTree(RegKeyPath(Section), true);
    TRegSection& s = AddKeys(Data, Section);
    if (s.Values == Values)
        return;
    s.Values = std::move(Values);
    s.Index.Clear();
    for (TRegLine& line : s.Lines)
        line.Before = std::min(line.Before, s.Values.size());
    ++Data.Revision;
}
