/*
 * Gathers small conversions between the platform's forms and those the program shows. FilterEntry
 * and BuildFilter write the bar-separated filter form, which FilterToQt parses pair by pair,
 * leaving each pattern list to PatternsToQt. The text cutters share the Cut template, which is
 * given the rule for a character's length, so UTF-8 and single-byte text follow the same
 * arithmetic; CutMessage limits the lines first and then the characters.
 */
#include "core/uUtils.h"

#include "core/CodePage.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

std::string ProgramFolder() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without /proc the working folder is the best guess; the callers only look files up there.
    if (ec || exe.empty()) {
        // The made-up last part "x" stands where the program's name would be, so that parent_path
        // below strips it and leaves the working folder itself: "/home/x" gives "/home".
        exe = std::filesystem::current_path(ec) / "x";
        if (ec)
            return "./";
    }
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::optional<TDateTime> FileTimeToDateTime(std::chrono::system_clock::time_point fileTime) {
    const auto whole = std::chrono::floor<std::chrono::seconds>(fileTime);
    const std::time_t t = std::chrono::system_clock::to_time_t(whole);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return std::nullopt;
    const int year = tm.tm_year + 1900;
    // The packed form keeps years since 1980, and a year of 2044 or later sets its sign bit.
    if (year < 1980 || year >= 2044)
        return std::nullopt;
    // A leap second arrives as 60 and is held at 59 first; the integer division then drops the odd
    // second, so 37 gives 36 and 60 gives 58.
    const int second = std::min(tm.tm_sec, 59) / 2 * 2;
    return EncodeDateTime(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, second);
}

static std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

static std::string UpperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string FilterEntry(std::string_view extension) {
    const std::string e = LowerAscii(extension);
    std::string description;
    if (e == "*" || e == "all")
        description = "All files";
    else if (e == "nib")
        description = "Notes Info Base";
    else if (e == "html" || e == "htm")
        description = "Internet pages";
    else if (e == "txt")
        description = "Text files";
    else if (e == "hjt")
        description = "Treepad file";
    else if (e == "xml")
        description = "XML Document";
    else
        // No caller passes another extension; name it the way file managers do, "DOC files".
        description = UpperAscii(e) + " files";
    return description + " (*." + e + ")|*." + e + "|";
}

std::string BuildFilter(const std::vector<std::string>& extensions) {
    std::string filter;
    for (const std::string& e : extensions)
        filter += FilterEntry(e);
    return filter;
}

// "*.*;*.txt" -> "* *.txt": Qt separates patterns by blanks, and its "*.*" wants a dot.
static std::string PatternsToQt(std::string_view patterns) {
    std::string out;
    size_t from = 0;
    while (from <= patterns.size()) {
        size_t end = patterns.find(';', from);
        if (end == std::string_view::npos)
            end = patterns.size();
        std::string_view p = patterns.substr(from, end - from);
        while (!p.empty() && p.front() == ' ')
            p.remove_prefix(1);
        while (!p.empty() && p.back() == ' ')
            p.remove_suffix(1);
        if (!p.empty()) {
            if (!out.empty())
                out += ' ';
            out += p == "*.*" ? std::string_view("*") : p;
        }
        from = end + 1;
    }
    return out;
}

std::string FilterToQt(std::string_view filter) {
    std::string out;
    size_t from = 0;
    // Pairs of description and pattern; a description left without a pattern at the end is
    // dropped, as the platform's own dialog does.
    while (from < filter.size()) {
        const size_t bar = filter.find('|', from);
        if (bar == std::string_view::npos)
            break;
        // Without a closing '|' find returns npos, the largest size_t, so min takes the end of the
        // text and the last pattern still counts.
        const size_t patternEnd = std::min(filter.find('|', bar + 1), filter.size());
        std::string_view description = filter.substr(from, bar - from);
        const std::string patterns = PatternsToQt(filter.substr(bar + 1, patternEnd - bar - 1));
        // Moved on before the continue below, or a pair without patterns would be read again
        // forever.
        from = patternEnd + 1;
        if (patterns.empty())
            continue;
        // Qt reads the patterns from the description's trailing parentheses: put the
        // converted ones there.
        if (!description.empty() && description.back() == ')') {
            const size_t open = description.rfind('(');
            if (open != std::string_view::npos)
                description = description.substr(0, open);
        }
        while (!description.empty() && description.back() == ' ')
            description.remove_suffix(1);
        if (!out.empty())
            out += ";;";
        out += description;
        if (!description.empty())
            out += ' ';
        out += "(" + patterns + ")";
    }
    return out;
}

// Only the icon bits are compared and replaced, so the button bits survive: MB_YESNO with
// MB_ICONQUESTION, 0x24, becomes 0x84 with the Question picture. Icon bits that match no case,
// MB_USERICON among them, come back unchanged.
TMessageBoxChoice ChooseMessagePicture(unsigned flags) {
    TMessagePicture picture;
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
    case MB_ICONEXCLAMATION:
        picture = TMessagePicture::Exclamation;
        break;
    case MB_ICONQUESTION:
        picture = TMessagePicture::Question;
        break;
    case MB_ICONASTERISK:
        picture = TMessagePicture::Information;
        break;
    default:
        return {flags, TMessagePicture::None};
    }
    return {(flags & ~static_cast<unsigned>(MB_ICONMASK)) | MB_USERICON, picture};
}

// The cast makes bytes from 0x80 up compare as large values, so a message ending in a non-ASCII
// letter gets its full stop too. A final '!' or ')' sorts before '.' and gets none.
std::string ErrorBoxText(std::string message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

// charLength(rest) gives the bytes of the character rest begins with (at least 1).
template <class TCharLength>
static std::string Cut(std::string_view text, size_t maxChars, TCutAt at, TCharLength charLength) {
    // No character is shorter than a byte.
    if (text.size() <= maxChars)
        return std::string(text);
    constexpr std::string_view Dots = "...";
    // With a limit of 10, 7 characters remain beside the dots: Middle keeps 4 at the start and 3
    // at the end, End keeps all 7 at the start. A limit of 3 or less keeps no text.
    const size_t keep = maxChars > Dots.size() ? maxChars - Dots.size() : 0;
    const size_t head = at == TCutAt::Middle ? (keep + 1) / 2 : keep;
    const size_t tail = keep - head;
    // Where character number `count` starts; the whole text is read only when its end is kept.
    size_t headEnd = 0, count = 0, pos = 0;
    while (pos < text.size() && (count <= maxChars || tail > 0)) {
        if (count == head)
            headEnd = pos;
        pos += charLength(text.substr(pos));
        ++count;
    }
    if (count == head)
        headEnd = pos;
    // More bytes than maxChars need not mean more characters: 200 two-byte letters pass a limit of
    // 256 although they take 400 bytes.
    if (count <= maxChars)
        return std::string(text);
    size_t tailStart = text.size();
    if (tail > 0) {
        // Character lengths can be read only forwards, so the tail is found by skipping the middle
        // from headEnd on: of 20 characters with 4 and 3 kept, 13 are skipped.
        tailStart = headEnd;
        for (size_t skip = count - tail - head; skip > 0; --skip)
            tailStart += charLength(text.substr(tailStart));
    }
    std::string out(text.substr(0, headEnd));
    // Below a limit of 3 the dots themselves are shortened, so that the result stays within
    // maxChars.
    out += Dots.substr(0, std::min(Dots.size(), maxChars));
    out += text.substr(tailStart);
    return out;
}

std::string CutText(std::string_view utf8, size_t maxChars, TCutAt at) {
    return Cut(utf8, maxChars, at, [](std::string_view rest) { return Utf8CharLength(rest); });
}

std::string CutCodePageText(std::string_view bytes, size_t maxChars, TCutAt at) {
    return Cut(bytes, maxChars, at, [](std::string_view) { return size_t(1); });
}

std::string CutMessage(std::string_view utf8, size_t maxChars, size_t maxLines) {
    size_t pos = 0;
    // A maxLines of 0 skips the loop, which leaves only the character limit.
    for (size_t line = 1; maxLines > 0; ++line) {
        const size_t lf = utf8.find('\n', pos);
        if (lf == std::string_view::npos)
            break;
        // A break that ends the text opens no further line: with two lines allowed, "a\nb\n" stays
        // whole while "a\nb\nc" becomes "a\nb\n...".
        if (line == maxLines && lf + 1 < utf8.size())
            return CutText(std::string(utf8.substr(0, lf)) + "\n...", maxChars);
        pos = lf + 1;
    }
    return CutText(utf8, maxChars);
}

std::string WrappableText(std::string_view utf8, size_t maxRun) {
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    size_t run = 0;
    for (size_t pos = 0; pos < utf8.size();) {
        const size_t n = Utf8CharLength(utf8.substr(pos));
        const char c = utf8[pos];
        if (c == ' ' || c == '\n' || c == '\t') {
            run = 0;
        } else if (maxRun > 0 && run == maxRun) {
            // U+200B in UTF-8. It goes in before the character that would exceed the run, so a
            // word of exactly 40 stays unbroken and one of 41 gets a single break after the 40th.
            out += "\xE2\x80\x8B";
            run = 0;
        }
        if (c != ' ' && c != '\n' && c != '\t')
            ++run;
        out.append(utf8.substr(pos, n));
        pos += n;
    }
    return out;
}
