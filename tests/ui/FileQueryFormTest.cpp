/*
 * Drives the modal file name query through its real widgets, over the shared main window fixture.
 * Each test queues a step, then makes the blocking QueryFileName call; the step runs inside the
 * dialog's own event loop and has to close it, or the call would not return. Afterwards the test
 * checks the result and the name passed by reference.
 */
#include "editor/FileQueryForm.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

#include "FormFixture.h"
#include "shell/ColorButton.h"

namespace {

using TFileQueryTest = TFormFixture;

// Runs step on the query dialog once it is up, then leaves the modal loop to the step.
void WhenShown(const std::function<void(TFileQueryForm&)>& step) {
    // The timer has to be queued before QueryFileName, which blocks until the dialog closes. The
    // step is captured by copy because this function has returned by the time it runs.
    QTimer::singleShot(0, [step] {
        auto* form = qobject_cast<TFileQueryForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        step(*form);
    });
}

TEST_F(TFileQueryTest, OkReturnsTheEditedName) {
    QString name = QStringLiteral("/tmp/old.nib");
    WhenShown([](TFileQueryForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Favorites"));
        EXPECT_EQ(f.PromptLabel->text(), QStringLiteral("Add path and file name:"));
        EXPECT_EQ(f.QueryEdit->text(), QStringLiteral("/tmp/old.nib"));
        EXPECT_TRUE(f.OkBtn->isDefault());
        f.QueryEdit->setText(QStringLiteral("/tmp/new.nib"));
        QTest::keyClick(f.QueryEdit, Qt::Key_Return); // the default button
    });
    EXPECT_TRUE(QueryFileName(Form.get(), QStringLiteral("Favorites"),
                              QStringLiteral("Add path and file name:"), name));
    EXPECT_EQ(name, QStringLiteral("/tmp/new.nib"));
}

TEST_F(TFileQueryTest, CancelAndEscapeKeepTheCallersName) {
    for (const bool escape : {false, true}) {
        QString name = QStringLiteral("/tmp/keep.nib");
        WhenShown([escape](TFileQueryForm& f) {
            // The box is edited first, so a cancelled text that leaked into the caller's name
            // would show up as other.nib.
            f.QueryEdit->setText(QStringLiteral("/tmp/other.nib"));
            if (escape)
                QTest::keyClick(f.QueryEdit, Qt::Key_Escape);
            else
                f.CancelBtn->click();
        });
        EXPECT_FALSE(QueryFileName(Form.get(), QStringLiteral("Favorites"), QString(), name));
        EXPECT_EQ(name, QStringLiteral("/tmp/keep.nib"));
    }
}

TEST_F(TFileQueryTest, BrowseFillsTheBoxWithTheChosenFile) {
    // The scripted answers are used in order, one per Browse click; the empty name stands for a
    // cancelled file dialog.
    Questions.FileNames = {Path("picked.nib"), QString()};
    QString name = Path("start.nib");
    WhenShown([](TFileQueryForm& f) {
        f.BrowseBtn->click(); // picks a file
        f.BrowseBtn->click(); // cancelled: the box keeps it
        EXPECT_EQ(f.QueryEdit->text().section(QLatin1Char('/'), -1), QStringLiteral("picked.nib"));
        f.OkBtn->click();
    });
    EXPECT_TRUE(QueryFileName(Form.get(), QStringLiteral("Favorites"), QString(), name));
    EXPECT_EQ(name, Path("picked.nib"));
    ASSERT_EQ(Questions.Asked.size(), 2u);
    // One ";;" separates two filters.
    EXPECT_EQ(Questions.Asked[0].Filter.count(QStringLiteral(";;")), 1); // any file, notebooks
    EXPECT_TRUE(Questions.Asked[0].Filter.contains(QStringLiteral("*.nib")));
    EXPECT_EQ(Questions.Asked[0].Text, Dir.path()); // starts in the named file's folder
}

} // namespace
