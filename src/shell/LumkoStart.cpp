// The start of the window program.
#include "shell/LumkoStart.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <cstdio>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "core/OpenRequest.h"
#include "shell/uLumko.h"

TStartPlan PlanStart(const QStringList& arguments) {
    std::vector<std::string> args;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(QFile::encodeName(arguments[i]).toStdString());
    const TCommandLine cl = ParseCommandLine(args);
    TStartPlan plan;
    if (!cl.Error.empty()) {
        std::fprintf(stderr, "lumko: %s\n%s", cl.Error.c_str(), LumkoUsage);
        plan.Exit = true;
        plan.ExitCode = 2;
        return plan;
    }
    if (cl.Help || cl.Version) {
        std::fputs(EarlyAnswer(args).c_str(), stdout);
        plan.Exit = true;
        return plan;
    }
    if (cl.File.empty())
        return plan;
    plan.File = QFileInfo(QFile::decodeName(QByteArray::fromStdString(cl.File))).absoluteFilePath();
    if (!cl.NewInstance && HandOverToRunning(plan.File))
        plan.Exit = true;
    return plan;
}

bool HandOverToRunning(const QString& absoluteFile) {
    const std::string path = QFile::encodeName(absoluteFile).toStdString();
    // A name the request cannot carry is opened here instead.
    if (!IsValidRequestPath(path))
        return false;
    std::string error;
    if (SendOpenRequest(path, &error))
        return true;
    // A Lumko that runs but does not take the file (it hangs, or a flood keeps it busy): the
    // user still gets the file, in a window of its own.
    if (error != MsgNotRunning)
        std::fprintf(stderr, "lumko: %s; \"%s\" opens in a window of its own\n", error.c_str(),
                     path.c_str());
    return false;
}

void OpenAtStart(TLumkoForm& form, const QString& file) {
    if (file.isEmpty())
        return;
    QMetaObject::invokeMethod(
        &form, [&form, file] { form.WMOpenFile(file); }, Qt::QueuedConnection);
}
