// Shows the links in the lines of the editor that are on screen: URLs in the link colour,
// underlined, with the hand cursor, opened by Ctrl+click through the desktop; e-mail
// addresses underlined in the text colour. Only the visible lines are looked at, so a big
// text costs nothing; the marks are the editor's extra selections, never the document's
// formats, so marking changes neither the text nor its undo. The editor must outlive it.
#pragma once

#include <QHash>
#include <QObject>
#include <QTextBlock>
#include <vector>

#include "core/LinkScan.h"

class TLumkoEditor;
class QTextDocument;

class TLinkMarker : public QObject {
public:
    explicit TLinkMarker(TLumkoEditor& editor);

    // Marks the links of the lines shown now.
    void Refresh();
    // The link under a point of the viewport, if any: its text, and its kind in kind.
    QString LinkAt(const QPoint& pos, TLinkKind& kind) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TMark {
        int Position;
        int Length;
        TLinkKind Kind;
        bool operator==(const TMark&) const = default;
    };
    struct TBlockLinks {
        int Revision = -1;
        std::vector<TLinkSpan> Links;
    };
    const std::vector<TLinkSpan>& LinksOf(const QTextBlock& block) const;

    TLumkoEditor& FEditor;
    std::vector<TMark> FMarks;
    // The links of blocks seen lately, by block number, for the document they belong to.
    mutable QHash<int, TBlockLinks> FSeen;
    mutable const QTextDocument* FSeenDocument = nullptr;
    bool FRefreshing = false;
};
