// CherryTree notebooks, XML (.ctd) and SQLite (.ctb): names and plain texts. Rich text becomes
// its text; a code box or a table its text at its place; an image or a file one line naming it.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "core/Errors.h"
#include "exchange/ImportReaders.h"

namespace {

// Something that takes one character of CherryTree's text buffer.
struct TEmbedded {
    // Counted in whole code points, with the objects that stand earlier in the node included.
    qint64 Offset;
    QString Text;
};

// The node's text with its embedded objects put back in place, in ascending offset order,
// each one already placed counting as one character.
QString PlaceEmbedded(const QString& text, std::vector<TEmbedded> objects) {
    // Stable, so objects with the same offset keep the order in which they were read.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const TEmbedded& a, const TEmbedded& b) { return a.Offset < b.Offset; });
    // UTF-32 gives each code point one element. In UTF-16 a character outside the basic plane
    // would take two and shift every object after it.
    const std::u32string chars = text.toStdU32String();
    QString out;
    size_t from = 0;
    qint64 placed = 0;
    for (const TEmbedded& o : objects) {
        // Takes the objects already placed off the offset, as the text alone does not contain
        // them. For "abcd" with X at 1 and Y at 3, X goes to 1 and Y to 3 - 1 = 2, which gives
        // "aXbYcd". The clamp puts an offset past the end at the end, and one that is too small
        // right after the text already copied.
        const size_t at =
            static_cast<size_t>(std::clamp<qint64>(o.Offset - placed, static_cast<qint64>(from),
                                                   static_cast<qint64>(chars.size())));
        out += QString::fromStdU32String(chars.substr(from, at - from));
        out += o.Text;
        from = at;
        ++placed;
    }
    out += QString::fromStdU32String(chars.substr(from));
    return out;
}

// Gives "[image]" without a name and "[file: a.pdf]" with one.
QString Placeholder(const QString& kind, const QString& name) {
    return name.isEmpty() ? QStringLiteral("[%1]").arg(kind)
                          : QStringLiteral("[%1: %2]").arg(kind, name);
}

// Puts the reader's current line in front of the message. It does not return, so callers need no
// break or return after it.
[[noreturn]] void XmlDamaged(const QXmlStreamReader& xml, const QString& what) {
    throw ELumkoError(FormatStr("line %lld: %s", static_cast<long long>(xml.lineNumber()),
                                what.toStdString().c_str()));
}

// Reads the next token; refuses what could make a small file big (entity declarations live
// in a document type definition) and reports broken XML.
QXmlStreamReader::TokenType NextToken(QXmlStreamReader& xml) {
    const QXmlStreamReader::TokenType t = xml.readNext();
    if (t == QXmlStreamReader::DTD)
        XmlDamaged(xml, QStringLiteral("the file declares a document type (DTD); such files are "
                                       "refused, since their entities can expand without end"));
    if (t == QXmlStreamReader::EntityReference)
        XmlDamaged(xml, QStringLiteral("the file uses an undeclared entity"));
    // A token of type Invalid comes with an error set, so it ends here and does not reach the
    // callers.
    if (xml.hasError())
        XmlDamaged(xml, QStringLiteral("the XML is damaged (%1)").arg(xml.errorString()));
    return t;
}

// The text of the element just started, child elements' text included.
QString ElementText(QXmlStreamReader& xml) {
    QString text;
    // Starts at 1 for the element whose start tag was just read. The loop ends once that element's
    // own end tag is consumed, so the caller does not see it. For <a>x<b>y</b>z</a> the depth runs
    // 1, 2, 1, 0 and the text is "xyz".
    int depth = 1;
    while (depth > 0) {
        switch (NextToken(xml)) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::Invalid:
            XmlDamaged(xml, QStringLiteral("the file ends too early"));
        default:
            break;
        }
    }
    return text;
}

// A table: one line per row, cells joined by " | "; CherryTree keeps the header row last, so
// it comes first here.
QString TableText(QXmlStreamReader& xml) {
    std::vector<QStringList> rows;
    int depth = 1;
    while (depth > 0) {
        const QXmlStreamReader::TokenType t = NextToken(xml);
        if (t == QXmlStreamReader::StartElement) {
            if (xml.name() == QLatin1String("row")) {
                rows.emplace_back();
                ++depth;
            } else if (xml.name() == QLatin1String("cell")) {
                // A cell outside any row opens one, since back() needs a row to exist.
                if (rows.empty())
                    rows.emplace_back();
                // ElementText also consumes the cell's end tag, so a cell leaves depth alone while
                // a row raises it and its end tag lowers it again.
                rows.back() << ElementText(xml);
            } else {
                ++depth;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        } else if (t == QXmlStreamReader::EndDocument || t == QXmlStreamReader::Invalid) {
            XmlDamaged(xml, QStringLiteral("the file ends too early"));
        }
    }
    // Moves the last row to the front: r1, r2, header becomes header, r1, r2. An empty table has
    // no last row to point at.
    if (!rows.empty())
        std::rotate(rows.begin(), rows.end() - 1, rows.end());
    QStringList lines;
    for (const QStringList& row : rows)
        lines << row.join(QStringLiteral(" | "));
    return lines.join(u'\n');
}

// A node whose end tag has not come yet. Its text and objects are gathered here because the
// objects can be placed only when the text is complete.
struct TOpenNode {
    // An index and not a pointer, because Sections grows while the node is open and may move its
    // elements.
    size_t Index; // in the result
    QString Text;
    std::vector<TEmbedded> Objects;
};

// Moves the objects out of the node, so the caller drops the node right afterwards.
void CloseNode(TImportResult& result, TOpenNode& node) {
    result.Sections[node.Index].Text = PlaceEmbedded(node.Text, std::move(node.Objects)).toStdString();
}

// Must be called before the element's content is read, as the attributes belong to the current
// start tag. A missing or non-numeric offset gives 0.
qint64 OffsetOf(const QXmlStreamReader& xml) {
    return xml.attributes().value(QLatin1String("char_offset")).toLongLong();
}

// The rich_text runs of one node (the document of a .ctb node's txt column).
QString RichTextOf(const QString& xmlText) {
    QXmlStreamReader xml(xmlText);
    QString text;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = NextToken(xml);
        if (t == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rich_text"))
            text += ElementText(xml);
    }
    return text;
}

// Returns the text of the first table and reads no further; a document without one gives an empty
// string.
QString TableOf(const QString& xmlText) {
    QXmlStreamReader xml(xmlText);
    while (!xml.atEnd())
        if (NextToken(xml) == QXmlStreamReader::StartElement &&
            xml.name() == QLatin1String("table"))
            return TableText(xml);
    return {};
}

} // namespace

// Adds each node's section at its start tag and fills in its text at its end tag, so parents come
// before their children in the result. Section 0, at level 0, stands for the notebook and takes
// the given name. The parser reads bytes in place without a copy, so they must stay valid until
// the return.
TImportResult ReadCherryTreeXml(std::string_view bytes, const std::string& name) {
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
    TImportResult result;
    result.Sections.push_back({0, name, {}, false});
    std::vector<TOpenNode> open;
    bool root = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = NextToken(xml);
        if (t == QXmlStreamReader::StartElement) {
            const auto tag = xml.name();
            if (!root) {
                if (tag != QLatin1String("cherrytree"))
                    XmlDamaged(xml, QStringLiteral("this is not a CherryTree notebook"));
                root = true;
            } else if (tag == QLatin1String("node")) {
                // The open nodes are the ancestors of this one, so with a limit of 3 a fourth
                // nested node is refused.
                if (static_cast<int>(open.size()) >= ImportLimits().MaxDepth)
                    XmlDamaged(xml, QStringLiteral("its tree is deeper than %1 levels")
                                        .arg(ImportLimits().MaxDepth));
                TImportSection s;
                s.Level = static_cast<int>(open.size()) + 1;
                s.Name = xml.attributes().value(QLatin1String("name")).toString().toStdString();
                // Taken before the section is added, so the size is the index it is about to get:
                // 1 for the first node, after the notebook's own section.
                open.push_back({result.Sections.size(), {}, {}});
                result.Sections.push_back(std::move(s));
            } else if (open.empty()) {
                ElementText(xml); // bookmarks and the like
            } else if (tag == QLatin1String("rich_text")) {
                // Text goes to the innermost open node. When a child node closes, its parent is
                // last again and gets the runs that follow.
                open.back().Text += ElementText(xml);
            } else if (tag == QLatin1String("codebox")) {
                // Read first, because ElementText moves the reader past this start tag.
                const qint64 at = OffsetOf(xml);
                open.back().Objects.push_back({at, ElementText(xml)});
            } else if (tag == QLatin1String("table")) {
                const qint64 at = OffsetOf(xml);
                open.back().Objects.push_back({at, TableText(xml)});
            } else if (tag == QLatin1String("encoded_png")) {
                const qint64 at = OffsetOf(xml);
                const QString file = xml.attributes().value(QLatin1String("filename")).toString();
                // The content is read past and dropped; only the name goes into the text.
                ElementText(xml);
                open.back().Objects.push_back(
                    {at, file.isEmpty() ? Placeholder(QStringLiteral("image"), {})
                                        : Placeholder(QStringLiteral("file"), file)});
            } else {
                // Consumes an unknown element down to its end tag, so that no part of it is taken
                // for the node's own.
                ElementText(xml);
            }
        } else if (t == QXmlStreamReader::EndElement && xml.name() == QLatin1String("node")) {
            // Every other element inside a node is consumed whole by its branch, and the XML is
            // well formed, so a node end tag always matches the last open node.
            CloseNode(result, open.back());
            open.pop_back();
        }
    }
    if (!root || !open.empty())
        XmlDamaged(xml, QStringLiteral("the file ends too early"));
    return result;
}

namespace {

// One connection of its own per read, removed when done.
class TSqliteFile {
public:
    // Qt registers connections by name for the whole process; the random part keeps two reads from
    // sharing one.
    explicit TSqliteFile(const std::string& path)
        : Name(QStringLiteral("lumko-import-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Name);
        db.setDatabaseName(QString::fromStdString(path));
        // Must be set before open. Read-only also keeps SQLite from creating the file when it does
        // not exist.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw ELumkoError("the SQLite file cannot be opened (" +
                              db.lastError().text().toStdString() + ")");
    }
    ~TSqliteFile() {
        {
            // The handle has to be gone before removeDatabase, which expects no user of the
            // connection to be left; hence the inner block. The false keeps the lookup from
            // opening the connection again.
            QSqlDatabase db = QSqlDatabase::database(Name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(Name);
    }
    TSqliteFile(const TSqliteFile&) = delete;
    TSqliteFile& operator=(const TSqliteFile&) = delete;

    // SQLite reads the file only when first needed, so a file that is no database may open without
    // complaint and fail here. Forward-only has to be set before exec and leaves next() as the way
    // through the rows.
    QSqlQuery Run(const QString& sql) const {
        QSqlQuery q(QSqlDatabase::database(Name, false));
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw ELumkoError("it is no CherryTree notebook, or it is damaged (" +
                              q.lastError().text().toStdString() + ")");
        return q;
    }

private:
    QString Name;
};

// A node as gathered from the separate tables, kept until the tree walk puts it in its place.
struct TCtbNode {
    QString Name;
    QString Text;
    std::vector<TEmbedded> Objects;
};

} // namespace

// Loads all nodes, adds their embedded objects, then walks the children table from the top to put
// the sections in tree order. The file object is declared first, so it outlives every query on it.
TImportResult ReadCherryTreeSqlite(const std::string& path, const std::string& name) {
    TSqliteFile file(path);
    std::map<qint64, TCtbNode> nodes;
    {
        QSqlQuery q = file.Run(QStringLiteral("SELECT node_id, name, txt, is_richtxt FROM node"));
        while (q.next()) {
            TCtbNode n;
            n.Name = q.value(1).toString();
            const QString txt = q.value(2).toString();
            try {
                // The flag decides how txt is read: as an XML document of rich_text runs, or as
                // plain text taken unchanged.
                n.Text = q.value(3).toInt() ? RichTextOf(txt) : txt;
            } catch (const ELumkoError& e) {
                // The line number in the caught message counts within this node's own XML, so the
                // node's name is needed to find the place.
                throw ELumkoError(FormatStr("the text of node \"%s\" is damaged: %s",
                                            n.Name.toStdString().c_str(), e.what()));
            }
            nodes[q.value(0).toLongLong()] = std::move(n);
        }
    }
    // Looks up without inserting, where operator[] would quietly make an empty node for an unknown
    // id.
    const auto nodeAt = [&](qint64 id) -> TCtbNode& {
        const auto it = nodes.find(id);
        if (it == nodes.end())
            throw ELumkoError(FormatStr("it names node %lld, which it does not hold",
                                        static_cast<long long>(id)));
        return it->second;
    };
    {
        // Code boxes, tables and images are appended in this order, which also decides between
        // objects of one node with equal offsets.
        QSqlQuery q = file.Run(QStringLiteral("SELECT node_id, offset, txt FROM codebox"));
        while (q.next())
            nodeAt(q.value(0).toLongLong()).Objects.push_back({q.value(1).toLongLong(), q.value(2).toString()});
    }
    {
        QSqlQuery q = file.Run(QStringLiteral("SELECT node_id, offset, txt FROM grid"));
        while (q.next())
            nodeAt(q.value(0).toLongLong()).Objects.push_back({q.value(1).toLongLong(), TableOf(q.value(2).toString())});
    }
    {
        QSqlQuery q = file.Run(QStringLiteral("SELECT node_id, offset, filename FROM image"));
        while (q.next()) {
            const QString fileName = q.value(2).toString();
            nodeAt(q.value(0).toLongLong())
                .Objects.push_back({q.value(1).toLongLong(),
                                    fileName.isEmpty() ? Placeholder(QStringLiteral("image"), {})
                                                       : Placeholder(QStringLiteral("file"), fileName)});
        }
    }
    std::map<qint64, std::vector<std::pair<qint64, qint64>>> children; // father: (sequence, id)
    {
        QSqlQuery q = file.Run(QStringLiteral("SELECT node_id, father_id, sequence FROM children"));
        while (q.next())
            children[q.value(1).toLongLong()].push_back({q.value(2).toLongLong(), q.value(0).toLongLong()});
    }
    // Pairs compare by sequence and then by id, so (2,7), (1,9), (1,4) becomes (1,4), (1,9),
    // (2,7), whatever order the rows came in.
    for (auto& [father, list] : children)
        std::sort(list.begin(), list.end());

    TImportResult result;
    result.Sections.push_back({0, name, {}, false});
    // Depth first without recursion; a node met twice means the tree loops.
    std::set<qint64> seen;
    std::vector<std::pair<qint64, int>> stack; // id, level
    // Pushes the children last to first, so the first one is on top and is taken next. A node
    // without children has no entry and adds nothing.
    const auto push = [&](qint64 father, int level) {
        const auto it = children.find(father);
        if (it == children.end())
            return;
        for (auto c = it->second.rbegin(); c != it->second.rend(); ++c)
            stack.push_back({c->second, level});
    };
    // Father 0 stands for the top of the tree; only nodes reached from it enter the result.
    push(0, 1);
    while (!stack.empty()) {
        // Copied out, since pop_back ends the entry's life and push may move the rest.
        const auto [id, level] = stack.back();
        stack.pop_back();
        // Besides ending a loop, this makes sure that each node's objects, moved out below, are
        // used only once.
        if (!seen.insert(id).second)
            throw ELumkoError(FormatStr("its tree is damaged: node %lld appears twice",
                                        static_cast<long long>(id)));
        if (level > ImportLimits().MaxDepth)
            throw ELumkoError(FormatStr("its tree is deeper than %d levels", ImportLimits().MaxDepth));
        TCtbNode& n = nodeAt(id);
        TImportSection s;
        s.Level = level;
        s.Name = n.Name.toStdString();
        s.Text = PlaceEmbedded(n.Text, std::move(n.Objects)).toStdString();
        result.Sections.push_back(std::move(s));
        // Its children now lie above its remaining siblings on the stack, so the whole subtree is
        // written before the next sibling.
        push(id, level + 1);
    }
    return result;
}
