// The start of the window program: what its command line asks for, the hand-over of a file to
// a Lumko of this user that runs already, and the file opened at start.
#pragma once

#include <QString>
#include <QStringList>

class TLumkoForm;

struct TStartPlan {
    // The process is done (usage shown, a bad argument, the file handed over).
    bool Exit = false;
    int ExitCode = 0;
    // The absolute name of the file to open at start; empty for none.
    QString File;
};

// arguments as QCoreApplication::arguments() gives them, the program first and Qt's own
// options taken out. Prints the usage or the argument's fault to stdout or stderr. Unless
// --new-instance is given, a FILE goes to the running Lumko, if there is one and it takes it;
// otherwise this process opens it.
TStartPlan PlanStart(const QStringList& arguments);
// Sends the absolute file name to the running Lumko of this user; false when none took it
// (said on stderr when one runs but did not take it in time).
bool HandOverToRunning(const QString& absoluteFile);
// Opens file in form once the event loop runs, as a request from outside is opened.
void OpenAtStart(TLumkoForm& form, const QString& file);
