/*
 * Checks how FindLinks picks URLs and mail addresses out of a UTF-16 line, and how LinkTarget
 * completes a host that has no scheme. The Links helper joins the returned spans into one string
 * in their order, so a table case compares kinds, texts and order at once. Where the unit of
 * counting or the running time matters, the spans are compared as plain numbers instead.
 */
#include "core/LinkScan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each unit from 0x80 up becomes one '#', so the result has one char per UTF-16 unit: a six-letter
// Cyrillic host part shows as six signs.
std::string U8(std::u16string_view s) {
    std::string out;
    for (char16_t c : s)
        out += static_cast<char>(c < 0x80 ? c : '#');
    return out;
}

// The links of a line, written as "u:text" or "e:text", separated by blanks.
std::string Links(std::u16string_view line) {
    std::string out;
    for (const TLinkSpan& link : FindLinks(line)) {
        if (!out.empty())
            out += ' ';
        out += link.Kind == TLinkKind::Url ? "u:" : "e:";
        out += U8(line.substr(static_cast<size_t>(link.Start), static_cast<size_t>(link.Length)));
    }
    return out;
}

} // namespace

TEST(LinkScanTest, FindsUrlsAndMailAddresses) {
    struct TCase {
        const char16_t* Line;
        const char* Links;
    };
    const TCase cases[] = {
        {u"see http://example.com/a?b=1#c now", "u:http://example.com/a?b=1#c"},
        {u"HTTPS://X.org.", "u:HTTPS://X.org"},
        {u"(www.example.com/x)", "u:www.example.com/x"},
        {u"wiki http://en.wikipedia.org/wiki/Foo_(bar), ok",
         "u:http://en.wikipedia.org/wiki/Foo_(bar)"},
        {u"file:///home/me/a%20b.txt;", "u:file:///home/me/a%20b.txt"},
        {u"mailto:me@host.ru and ftp.site.net", "u:mailto:me@host.ru u:ftp.site.net"},
        {u"write to ivan.petrov@mail.example.ru!", "e:ivan.petrov@mail.example.ru"},
        {u"<a@b.cd>", "e:a@b.cd"},
        // Not links: a scheme inside a word, a scheme alone, addresses without a dotted host.
        {u"xhttp://a.b http:// user@host @x.y a@.b a@b.", ""},
        {u"\"http://q.example\"", "u:http://q.example"},
        {u"two http://a.b\thttp://c.d", "u:http://a.b u:http://c.d"},
        {u"кириллица www.пример.рф.", "u:www.######.##"},
        {u"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Links(c.Line), c.Links) << U8(c.Line);
}

TEST(LinkScanTest, PositionsCountUtf16Units) {
    const auto links = FindLinks(u"ю www.a.b");
    ASSERT_EQ(links.size(), 1u);
    // The first letter is one UTF-16 unit but two bytes in UTF-8, so counting bytes would give a
    // start of 3.
    EXPECT_EQ(links[0], (TLinkSpan{2, 7, TLinkKind::Url}));
}

TEST(LinkScanTest, HostsWithoutSchemeGainOne) {
    EXPECT_EQ(U8(LinkTarget(u"www.a.b/c")), "http://www.a.b/c");
    EXPECT_EQ(U8(LinkTarget(u"ftp.a.b")), "ftp://ftp.a.b");
    EXPECT_EQ(U8(LinkTarget(u"https://a.b")), "https://a.b");
}

TEST(LinkScanTest, LongLinesStayLinear) {
    // A hostile line of closing brackets after a scheme must not take quadratic time.
    std::u16string line = u"http://a.b/";
    line.append(200000, u')');
    const auto links = FindLinks(line);
    ASSERT_EQ(links.size(), 1u);
    // 11 is the length of the text before the brackets: closing ones without an opening partner
    // stay out of the link.
    EXPECT_EQ(links[0].Length, 11);
}
