// A page of the options dialog beyond "Base", brought by the feature whose options it shows.
// The feature registers it with TWorkbench::AddOptionsPage; the dialog makes a new page for
// every use, lists it under its name in the fixed order of the page list, writes its values at
// OK together with the "Base" page, and after the commit lets the feature apply them.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class TLmkRegFile;

class TOptionsPage : public QWidget {
public:
    using QWidget::QWidget;
    // Writes the values shown into the store (section "Options"); ELumkoError keeps the
    // dialog open.
    virtual void Store(TLmkRegFile& store) = 0;
};

struct TOptionsPageEntry {
    // One of the page list's names: "Navigator", "Editor", "Templates", "Export", "Saving".
    QString Name;
    // Makes the page showing the stored values; store is nullptr in a process without one
    // (the page shows its defaults).
    std::function<TOptionsPage*(QWidget* parent, TLmkRegFile* store)> Make;
    // Runs after OK has committed the store, so the feature takes the new values at once; it
    // must not throw.
    std::function<void()> Applied;
};
