// Steps run on a modal dialog once it is up: the test starts the command that shows it, and
// the step inspects the dialog and closes it as a user would.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// Runs step on the active modal dialog of type T at the next turn of the event loop. A dialog
// of another type fails the test and is closed, so the test does not hang.
template <class T> void WhenShown(std::function<void(T&)> step) {
    QTimer::singleShot(0, [step = std::move(step)] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<T*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "the expected dialog is not up";
            if (modal)
                modal->close();
            return;
        }
        // Its keys need it active, as a user's dialog is.
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        QCoreApplication::processEvents();
        step(*dialog);
    });
}
