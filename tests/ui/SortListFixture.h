// The window with its model checked by Qt's model tester, a pinned locale (so collation is
// the same on every machine), and a way to work a modal dialog from inside its own loop.
#pragma once

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <functional>
#include <memory>

#include "FormFixture.h"

struct TSortListFixture : TFormFixture {
    TSortListFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Tester = std::make_unique<QAbstractItemModelTester>(
            Form->Model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }
    ~TSortListFixture() override { QLocale::setDefault(OldLocale); }

    // Replaces the notebook's sections by roots named names, the first one selected, in the
    // active window (a closed dialog may leave none active on the offscreen platform).
    void Roots(std::initializer_list<const char*> names) {
        Reactivate();
        Notebook().AddMode = 0;
        Tree().Clear();
        for (const char* name : names)
            Tree().AddRoot(name);
        Notebook().AddMode = 3;
        Form->SelectSection(Tree().GetFirstNode());
        Notebook().SetModified(false);
        Idle();
    }

    void Reactivate() {
        if (QApplication::activeWindow() != Form.get()) {
            Form->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        }
        Form->TV->setFocus();
    }

    // Runs step on the modal dialog of type TForm once it is up; a dialog step leaves open
    // is cancelled afterwards, so that a failing test cannot hang in it.
    template <class TForm> void WhenShown(std::function<void(TForm&)> step, int tries = 200) {
        QTimer::singleShot(tries > 0 ? 0 : 10, [this, step, tries] {
            auto* form = qobject_cast<TForm*>(QApplication::activeModalWidget());
            if (!form) {
                if (tries > 0)
                    WhenShown<TForm>(step, tries - 1);
                else
                    ADD_FAILURE() << "no modal dialog";
                return;
            }
            step(*form);
            if (form->isVisible())
                form->reject();
        });
    }

    QLocale OldLocale;
    std::unique_ptr<QAbstractItemModelTester> Tester;
};
