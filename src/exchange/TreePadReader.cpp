// TreePad's text files: a first line "<Treepad version ...>" (or "<hj-Treepad version ...>"),
// then per node "dt=Text", "<node>", its name, its level, its text lines and the end mark.
#include <charconv>
#include <vector>

#include "core/Errors.h"
#include "exchange/ImportReaders.h"

namespace {

// Compared with whole lines only, after the line break and a '\r' are gone. A text line that holds
// more than this mark stays part of the node's text.
constexpr std::string_view EndNode = "<end node> 5P9i0s8y19Z";

// Hands out views into the text it was given and copies nothing, so that text must outlive both
// this object and the lines taken from it.
class TLines {
public:
    explicit TLines(std::string_view text) : Text(text) {}
    // A line break at the very end starts no further line: "a\n" gives "a" and is then at its end.
    bool AtEnd() const { return Pos >= Text.size(); }
    size_t Number() const { return Line; }
    // The next line without its line break.
    std::string_view Next() {
        const size_t end = Text.find('\n', Pos);
        std::string_view line = Text.substr(Pos, end == Text.npos ? Text.npos : end - Pos);
        Pos = end == Text.npos ? Text.size() : end + 1;
        // Counted as the line is taken, so Number() names the line returned last, and an error
        // points at the line just read.
        ++Line;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }

private:
    std::string_view Text;
    size_t Pos = 0;
    size_t Line = 0;
};

[[noreturn]] void Damaged(const TLines& lines, const std::string& what) {
    throw ELumkoError(FormatStr("line %zu: %s", lines.Number(), what.c_str()));
}

} // namespace

TImportResult ReadTreePad(std::string_view utf8, const std::string& name) {
    TLines lines(utf8);
    const std::string_view first = lines.Next();
    if (!(first.starts_with("<Treepad version") || first.starts_with("<hj-Treepad version")))
        Damaged(lines, "this is not a TreePad file");
    TImportResult result;
    result.Sections.push_back({0, name, {}, false});
    // The level of the section before, counted with the top section as 0. The first node must
    // therefore have TreePad level 0. After a node of level 2 (prev is 3), levels 0 to 3 are
    // accepted and 4 is refused.
    int prev = 0;
    while (!lines.AtEnd()) {
        std::string_view type = lines.Next();
        // One blank line after the last end mark is accepted. A second one is not: the first is
        // then not at the end and fails the check for "dt=".
        if (type.empty() && lines.AtEnd())
            break;
        if (!type.starts_with("dt="))
            Damaged(lines, "a node should begin here with \"dt=Text\"");
        // Comes after the "dt=" check, which is what lets substr(3) cut out the type's name.
        if (type != "dt=Text")
            Damaged(lines, "a node of type \"" + std::string(type.substr(3)) +
                               "\" cannot be imported; only text nodes can");
        if (lines.AtEnd() || lines.Next() != "<node>")
            Damaged(lines, "\"<node>\" is missing");
        if (lines.AtEnd())
            Damaged(lines, "the file ends in the middle of a node");
        TImportSection s;
        s.Name = std::string(lines.Next());
        if (lines.AtEnd())
            Damaged(lines, "the file ends in the middle of a node");
        const std::string_view levelText = lines.Next();
        int level = -1;
        const auto [ptr, ec] =
            std::from_chars(levelText.data(), levelText.data() + levelText.size(), level);
        // from_chars skips no blanks and stops at the first character that is no digit, so the
        // whole line must be used up: "2x" stops at the x and is refused, as are " 2", an empty
        // line and a negative level.
        if (ec != std::errc() || ptr != levelText.data() + levelText.size() || level < 0)
            Damaged(lines, "the level \"" + std::string(levelText) + "\" is not a number");
        // The top section stands for the file, so TreePad's level 0 is level 1 here.
        if (level + 1 > prev + 1)
            Damaged(lines, FormatStr("node \"%s\" has level %d, more than one level below the "
                                     "node before it",
                                     s.Name.c_str(), level));
        s.Level = level + 1;
        prev = s.Level;
        bool ended = false;
        bool firstLine = true;
        while (!lines.AtEnd()) {
            const std::string_view line = lines.Next();
            if (line == EndNode) {
                ended = true;
                break;
            }
            // The break goes before every line but the first, so the text ends without one: the
            // lines "a", "", "b" give "a\n\nb". A flag is needed because testing for empty text
            // would lose a blank first line.
            if (!firstLine)
                s.Text += '\n';
            s.Text.append(line);
            firstLine = false;
        }
        // The loop also ends when the lines run out, and then the node has no end mark; it is
        // refused and not kept in part.
        if (!ended)
            Damaged(lines, "the file ends in the middle of node \"" + s.Name +
                               "\" (it may be cut short)");
        result.Sections.push_back(std::move(s));
    }
    return result;
}
