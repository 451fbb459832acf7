// The window's shortcuts act wherever the focus is inside it, also where the focus widget
// has a built-in use for the same keys (the editor's selection and paste keys), whenever
// their command is enabled; keys of disabled commands stay the widget's.
#include <QTextCursor>
#include <map>

#include "FormFixture.h"

using TWindowShortcutsTest = TFormFixture;

namespace {

// Every command of the window that has a shortcut and can be reached.
std::vector<TAction*> ShortcutActions(TLumkoForm& form) {
    std::vector<TAction*> out;
    for (TAction* a : form.findChildren<TAction*>())
        if (!a->shortcut().isEmpty() && a->isVisible())
            out.push_back(a);
    return out;
}

} // namespace

TEST_F(TWindowShortcutsTest, EveryShortcutActsFromTheEditorAndTheTree) {
    // Two sections, the second selected and holding text with the caret in its middle, so
    // that every Order command finds a neighbour.
    AddNamed(QStringLiteral("A"));
    AddNamed(QStringLiteral("B"), Qt::Key_F5);
    Form->RE->setFocus();
    Type(QStringLiteral("first line"));
    Key(Form->RE, Qt::Key_Return);
    Type(QStringLiteral("second line"));
    Key(Form->RE, Qt::Key_Left);
    QGuiApplication::clipboard()->setText(QStringLiteral("PASTED"));

    // The steps only count, so that each key's effect is seen alone and nothing else moves.
    std::map<QString, int> runs;
    const std::vector<TAction*> actions = ShortcutActions(*Form);
    for (TAction* a : actions)
        a->OnExecute = [&runs, a] { ++runs[a->objectName()]; };
    QStringList required = {"OrderUp",       "OrderDown",       "OrderUpOneLevel",
                            "OrderUpToRoot", "OrderMakeFirst",  "OrderMakeLast",
                            "OrderMakePrevsChild", "OrderMakeNextsChild", "NaviNewAfter",
                            "NaviNewSection", "FileSave",       "ViewNavi"};

    for (QWidget* focus : {static_cast<QWidget*>(Form->RE), static_cast<QWidget*>(Form->TV)}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        focus->setFocus();
        Idle();
        const QString text = EditorText();
        const int caret = Form->RE->textCursor().position();
        for (TAction* a : actions) {
            const QString name = a->objectName();
            SCOPED_TRACE(name.toStdString() + " " + a->shortcut().toString().toStdString());
            Form->UpdateActions();
            // A command bound to one widget (Ctrl+Z of the tree) leaves the key to the others.
            if (a->shortcutContext() == Qt::WidgetShortcut &&
                !a->associatedObjects().contains(focus))
                continue;
            const bool enabled = a->isEnabled();
            const int before = runs[name];
            const QKeyCombination key = a->shortcut()[0];
            QTextCursor cursor = Form->RE->textCursor();
            cursor.setPosition(caret);
            Form->RE->setTextCursor(cursor);
            QTest::keyClick(focus, key.key(), key.keyboardModifiers());
            QCoreApplication::processEvents();
            EXPECT_EQ(runs[name], before + (enabled ? 1 : 0));
            if (enabled) {
                required.removeAll(name);
                EXPECT_EQ(EditorText(), text) << "the key reached the editor too";
                EXPECT_EQ(Form->RE->textCursor().position(), caret);
                EXPECT_FALSE(Form->RE->textCursor().hasSelection());
            }
            ASSERT_EQ(QApplication::focusWidget(), focus);
        }
    }
    EXPECT_TRUE(required.isEmpty()) << required.join(u' ').toStdString();
}

TEST_F(TWindowShortcutsTest, KeysOfDisabledCommandsStayTheEditors) {
    Form->RE->setFocus();
    Type(QStringLiteral("abc"));
    // Without the Navigator the Order commands are disabled.
    Form->TVPanel->hide();
    Idle();
    ASSERT_FALSE(Form->Action("OrderMakeFirst")->isEnabled());
    Key(Form->RE, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Form->RE->textCursor().selectedText(), QStringLiteral("abc"));
}
