// The real main window on the offscreen platform, shown and active, with its settings and its
// open-request socket in a temporary folder and every question answered from a script.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "TestQuestions.h"
#include "core/FileIO.h"
#include "core/Notebook.h"
#include "core/uSection.h"
#include "editor/EditorAdapter.h"
#include "navigator/SectionModel.h"
#include "navigator/SectionTreeView.h"
#include "settings/LmkRegFile.h"
#include "shell/Actions.h"
#include "shell/LumkoStatusBar.h"
#include "shell/uLumko.h"

// Counts how often the notebook reports a change of its modified flag, passing every call on
// to the window.
struct TCountingView : TNotebookView {
    explicit TCountingView(TNotebookView& inner) : Inner(inner) {}
    void SetTreeEnabled(bool enabled) override { Inner.SetTreeEnabled(enabled); }
    void FocusTree() override { Inner.FocusTree(); }
    void ModifiedChanged() override {
        ++ModifiedChanges;
        Inner.ModifiedChanged();
    }
    void UpdatePosition() override { Inner.UpdatePosition(); }
    TNotebookView& Inner;
    int ModifiedChanges = 0;
};

// The entries a menu shows, "-" for a separator, ">" before a submenu's title.
inline QStringList Entries(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) {
        if (!a->isVisible())
            continue;
        if (a->isSeparator())
            out << QStringLiteral("-");
        else
            out << (a->menu() ? QStringLiteral(">") : QString()) + a->text();
    }
    // Qt collapses separators at the ends and in runs; so does this list.
    QStringList collapsed;
    for (const QString& e : out)
        if (e != "-" || (!collapsed.isEmpty() && collapsed.back() != "-"))
            collapsed << e;
    if (!collapsed.isEmpty() && collapsed.back() == "-")
        collapsed.removeLast();
    return collapsed;
}

struct TFormFixture : testing::Test {
    TFormFixture() {
        qputenv("LUMKO_SETTINGS", QFile::encodeName(Dir.filePath(QStringLiteral("lumko.reg"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Dir.path()));
        qputenv("XDG_STATE_HOME", QFile::encodeName(Dir.filePath(QStringLiteral("state"))));
        CreateRegFile();
        Form = std::make_unique<TLumkoForm>();
        Form->show();
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->TV->setFocus();
        Idle();
    }
    ~TFormFixture() override {
        Form.reset();
        FreeRegFile();
    }

    TNotebook& Notebook() { return Form->Notebook; }
    TSectionTree& Tree() { return Form->Notebook.Tree(); }
    TLumkoStatusBar& Status() { return *Form->StatusBar; }

    // Lets pending events run and re-evaluates the commands, as the idle loop does.
    void Idle() {
        QCoreApplication::processEvents();
        Form->UpdateActions();
    }
    void Key(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(target, static_cast<Qt::Key>(key), mods);
        Idle();
    }
    // A key pressed wherever the focus is in the window.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        Key(target ? target : Form.get(), key, mods);
    }
    // Types text into the focus widget; what no key types (non-ASCII, TAB) is pasted.
    void Type(const QString& text) { TypeInto(QApplication::focusWidget(), text); }
    void TypeInto(QWidget* target, const QString& text) {
        bool typeable = true;
        for (QChar c : text)
            typeable = typeable && c.unicode() >= 0x20 && c.unicode() < 0x7F;
        if (typeable) {
            QTest::keyClicks(target, text);
        } else {
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        }
        Idle();
    }

    // The in-place editor of the tree, if it is open.
    QLineEdit* NameEditor() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    // Confirms the open name editor with text.
    void ConfirmName(const QString& text) {
        QLineEdit* editor = NameEditor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        if (text.isEmpty())
            Key(editor, Qt::Key_Delete);
        else
            TypeInto(editor, text);
        Key(editor, Qt::Key_Return);
    }
    // Adds a section at the end of the selected one's level, named name.
    TTreeNode* AddNamed(const QString& name, int key = Qt::Key_F5,
                        Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Key(Form->TV, key, mods);
        TTreeNode* node = Tree().Selected();
        ConfirmName(name);
        return node;
    }

    QString Path(const char* name) const { return Dir.filePath(QString::fromUtf8(name)); }
    std::string StdPath(const char* name) const {
        return QFile::encodeName(Path(name)).toStdString();
    }
    void WriteFile(const char* name, const std::string& bytes) {
        WriteFileAtomic(StdPath(name), bytes);
    }
    // A notebook file built by the core: A (text "alpha", child A1 "one"), B (text "beta").
    void WriteSampleNib(const char* name, const std::string& title = {}) {
        TNotebook nb;
        nb.AddMode = 0;
        if (!title.empty())
            nb.InfoList.SetValue("Name", title);
        TTreeNode* a = nb.Tree().AddRoot("A");
        a->Data()->Content = "alpha";
        nb.Tree().AddChild(a, "A1")->Data()->Content = "one";
        nb.Tree().AddRoot("B")->Data()->Content = "beta";
        nb.SaveNotebook(StdPath(name));
    }
    std::string Names() const {
        std::string out;
        for (TTreeNode* n = Form->Notebook.Tree().GetFirstNode(); n; n = n->GetNext())
            out += std::string(static_cast<size_t>(n->Level()), '.') + std::string(n->Text()) + ";";
        return out;
    }
    QString EditorText() const { return Form->RE->toPlainText(); }

    QTemporaryDir Dir;
    TScriptedQuestions Questions;
    std::unique_ptr<TLumkoForm> Form;
};
