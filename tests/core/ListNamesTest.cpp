// The names a list generation makes, its limits, and the tree's batched insertion and range
// deletion that place and take back such a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NotebookFixture.h"
#include "core/Errors.h"
#include "core/ListNames.h"
#include "core/uSection.h"

static std::vector<std::string> Names(const char* prefix, const char* from, const char* to,
                                      const char* postfix) {
    return ListNames(ParseListRange(from, to), prefix, postfix);
}

static std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += n + "|";
    return out;
}

TEST(ListNames, CountersAndLettersInBothDirections) {
    const struct {
        const char *Prefix, *From, *To, *Postfix;
        size_t Count;
        const char *First, *Last;
    } cases[] = {
        {"", "A", "Z", "", 26, "A", "Z"},
        {"Chapter ", "1", "12", "", 12, "Chapter 1", "Chapter 12"},
        {"", "5", "1", "", 5, "5", "1"},
        {"", "z", "a", "", 26, "z", "a"},
        // Mixed boxes are a letter range, from the character 1 to the character Z.
        {"", "1", "Z", "", 42, "1", "Z"},
        // Only the first characters count.
        {"", "AB", "AC", "", 1, "A", "A"},
        {"", "-3", "3", "", 7, "-3", "3"},
        {"", "7", "7", "", 1, "7", "7"},
        {"(", "a", "c", ")", 3, "(a)", "(c)"},
        // Not integers: a plus sign, a lone minus, blanks, digits beyond 32 bits.
        {"", "+1", "3", "", 9, "+", "3"},
        {"", "-", "1", "", 5, "-", "1"},
        {"", " 1", "3", "", 20, "", "3"},
        {"", "2147483648", "3", "", 2, "2", "3"},
        // Bytes of the code page count as codes 0..255: Cyrillic A to Ya in Windows-1251.
        {"", "\xC0", "\xDF", "", 32, "\xC0", "\xDF"},
        // A leading blank of the prefix goes, as in a renamed section's name.
        {" x", "1", "2", "\r\n", 2, "x1 ", "x2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.From) + " .. " + c.To);
        const auto names = Names(c.Prefix, c.From, c.To, c.Postfix);
        ASSERT_EQ(names.size(), c.Count);
        EXPECT_EQ(names.front(), c.First);
        EXPECT_EQ(names.back(), c.Last);
    }
    EXPECT_EQ(Joined(Names("", "5", "1", "")), "5|4|3|2|1|");
    EXPECT_EQ(Joined(Names("", "-3", "3", "")), "-3|-2|-1|0|1|2|3|");
    EXPECT_EQ(Joined(Names("", "1", "Z", "")),
              "1|2|3|4|5|6|7|8|9|:|;|<|=|>|?|@|A|B|C|D|E|F|G|H|I|J|K|L|M|N|O|P|Q|R|S|T|U|V|W|"
              "X|Y|Z|");
    EXPECT_EQ(Joined(Names("", "c", "a", "")), "c|b|a|");
}

TEST(ListNames, EmptyBoxAndLengthLimits) {
    for (auto [from, to] : {std::pair{"", "Z"}, std::pair{"A", ""}, std::pair{"", ""}}) {
        try {
            ParseListRange(from, to);
            ADD_FAILURE() << "no error for an empty box";
        } catch (const ELumkoError& e) {
            EXPECT_STREQ(e.what(), "Value must be between 0 and 2147483647");
        }
    }
    const struct {
        const char *From, *To;
        int64_t Count;
        bool Refused;
    } cases[] = {
        {"1", "1000000", 1000000, false},
        {"1", "1000001", 1000001, true},
        {"-999999999", "999999999", 1999999999, true},
        {"999999999", "-99999999", 1099999999, true},
        {"-2147483648", "2147483647", 4294967296, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.To);
        const TListRange range = ParseListRange(c.From, c.To);
        EXPECT_TRUE(range.Numeric);
        EXPECT_EQ(range.Count(), c.Count);
        if (c.Refused) {
            try {
                CheckListLength(range);
                ADD_FAILURE() << "not refused";
            } catch (const ELumkoError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "This creates " + std::to_string(c.Count) +
                              " sections; a list can hold at most 1000000. Choose a shorter "
                              "range.");
            }
        } else {
            EXPECT_NO_THROW(CheckListLength(range));
        }
    }
}

// Records the structural notifications as text.
struct TLog : TTreeObserver {
    void BeginInsert(TTreeNode* p, int first, int last) override {
        Log += "insert " + (p ? std::string(p->Text()) : std::string("-")) + " " + std::to_string(first) +
               ".." + std::to_string(last) + ";";
    }
    void BeginRemove(TTreeNode* p, int first, int last) override {
        Log += "remove " + (p ? std::string(p->Text()) : std::string("-")) + " " + std::to_string(first) +
               ".." + std::to_string(last) + ";";
    }
    void SelectionChanged(TTreeNode* node) override {
        Log += "select " + (node ? std::string(node->Text()) : std::string("-")) + ";";
    }
    std::string Log;
};

TEST(ListNames, ManyNodesGoInAndOutAsOneChange) {
    TNotebookFixture f;
    f.Notebook.AddMode = 0;
    TTreeNode* a = f.Tree().AddRoot("A");
    TTreeNode* b = f.Tree().AddRoot("B");
    f.Tree().AddChild(a, "A1");
    f.Tree().Select(a);
    f.Notebook.SetModified(false);
    TLog log;
    f.Tree().AddObserver(&log);

    TTreeNode* first = f.Tree().InsertMany(nullptr, 1, {"x", "y", "z"});
    EXPECT_EQ(log.Log, "insert - 1..3;");
    EXPECT_EQ(first->Text(), "x");
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"A", ">A1", "x", "y", "z", "B"}));
    EXPECT_EQ(b->Index(), 4);
    EXPECT_EQ(f.Tree().Count(), 6);
    EXPECT_EQ(f.Tree().NodeAt(4)->Text(), "z");
    // Every new node has its section, none is selected, the notebook is changed.
    f.Tree().ForEach([](TTreeNode* n) { EXPECT_NE(n->Data(), nullptr) << n->Text(); });
    EXPECT_EQ(f.Tree().Selected(), a);
    EXPECT_TRUE(f.Notebook.Modified());
    // An empty name becomes "(No Name)", as for any added section.
    f.Tree().InsertMany(a, 5, {""});
    EXPECT_EQ(a->GetLastChild()->Text(), "(No Name)");
    EXPECT_EQ(f.Tree().InsertMany(a, 0, {}), nullptr);

    log.Log.clear();
    f.Tree().DeleteRange(nullptr, 1, 3);
    EXPECT_EQ(log.Log, "remove - 1..3;");
    EXPECT_EQ(f.Names(), (std::vector<std::string>{"A", ">A1", ">(No Name)", "B"}));
    EXPECT_EQ(b->Index(), 1);
    EXPECT_EQ(f.Tree().Count(), 4);

    // A selection inside the range goes to the next sibling after it, then to the parent.
    f.Tree().InsertMany(nullptr, 2, {"p", "q"});
    f.Tree().Select(f.Tree().Root(1)->GetFirstChild() ? f.Tree().Root(1) : b);
    f.Tree().Select(b);
    log.Log.clear();
    f.Tree().DeleteRange(nullptr, 1, 1);
    EXPECT_EQ(log.Log, "select p;remove - 1..1;");
    f.Tree().Select(a->GetFirstChild());
    log.Log.clear();
    f.Tree().DeleteRange(a, 0, 1);
    EXPECT_EQ(log.Log, "select A;remove A 0..1;");
    EXPECT_FALSE(a->HasChildren());
    f.Tree().RemoveObserver(&log);
}
