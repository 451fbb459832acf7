// A question service for window tests: it records every question and answers from queues the
// test fills beforehand. A question with no answer queued fails the test and is cancelled.
// Constructing one installs it; destroying it restores the real service and fails the test if
// answers were left unused.
#pragma once

#include <QString>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/uUtils.h"
#include "shell/MessageBox.h"

class TScriptedQuestions : public TQuestionService {
public:
    enum class TKind { MessageBox, OpenFile, SaveFile, OpenFolder };

    struct TQuestion {
        TKind Kind;
        QString Caption;
        QString Text; // the message, or the folder a file dialog starts in
        unsigned Flags = 0;
        QString Filter;
        QString DefaultSuffix;
        QStringList ButtonTexts; // when the question names its buttons
    };

    std::deque<int> Buttons;       // answers to message boxes: IDOK, IDYES...
    std::deque<QString> FileNames; // answers to file dialogs; an empty name cancels
    std::vector<TQuestion> Asked;
    // Runs once, while the next message box is up and before it is answered: what happens
    // meanwhile.
    std::function<void()> WhileAsking;

    TScriptedQuestions() { SetQuestions(this); }
    ~TScriptedQuestions() override {
        SetQuestions(nullptr);
        EXPECT_TRUE(Buttons.empty()) << Buttons.size() << " button answer(s) never asked for";
        EXPECT_TRUE(FileNames.empty()) << FileNames.size() << " file answer(s) never asked for";
    }
    TScriptedQuestions(const TScriptedQuestions&) = delete;
    TScriptedQuestions& operator=(const TScriptedQuestions&) = delete;

    int MessageBox(QWidget*, const QString& caption, const QString& text, unsigned flags) override {
        Asked.push_back({TKind::MessageBox, caption, text, flags, {}, {}, {}});
        if (WhileAsking)
            std::exchange(WhileAsking, nullptr)();
        if (Buttons.empty()) {
            ADD_FAILURE() << "unexpected message box \"" << caption.toStdString() << "\": \""
                          << text.toStdString() << "\"";
            return IDCANCEL;
        }
        const int answer = Buttons.front();
        Buttons.pop_front();
        return answer;
    }
    int MessageBoxAs(QWidget* parent, const QString& caption, const QString& text,
                     unsigned flags, const QStringList& buttonTexts) override {
        const size_t at = Asked.size();
        const int answer = MessageBox(parent, caption, text, flags);
        Asked[at].ButtonTexts = buttonTexts;
        return answer;
    }
    QString OpenFileName(QWidget*, const QString& caption, const QString& dir,
                         const QString& qtFilter) override {
        Asked.push_back({TKind::OpenFile, caption, dir, 0, qtFilter, {}, {}});
        return NextFileName(caption);
    }
    QString SaveFileName(QWidget*, const QString& caption, const QString& dir,
                         const QString& qtFilter, const QString& defaultSuffix) override {
        Asked.push_back({TKind::SaveFile, caption, dir, 0, qtFilter, defaultSuffix, {}});
        return NextFileName(caption);
    }

    QString OpenFolderName(QWidget*, const QString& caption, const QString& dir) override {
        Asked.push_back({TKind::OpenFolder, caption, dir, 0, {}, {}, {}});
        return NextFileName(caption);
    }

    // The text of the last question, for short assertions.
    QString LastText() const { return Asked.empty() ? QString() : Asked.back().Text; }

private:
    QString NextFileName(const QString& caption) {
        if (FileNames.empty()) {
            ADD_FAILURE() << "unexpected file dialog \"" << caption.toStdString() << "\"";
            return {};
        }
        QString name = FileNames.front();
        FileNames.pop_front();
        return name;
    }
};
