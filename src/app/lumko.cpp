// Lumko, the tree-type notebook: the command line, the settings store, the main window and its
// event loop.
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/CommandLine.h"
#include "recovery/ExitSignals.h"
#include "recovery/RescueCopies.h"
#include "settings/LmkRegFile.h"
#include "shell/Icons.h"
#include "shell/LumkoStart.h"
#include "shell/uLumko.h"

int main(int argc, char** argv) {
    // The usage and the version need no display and must not reach a running Lumko.
    const std::string early = EarlyAnswer(std::vector<std::string>(argv + 1, argv + argc));
    if (!early.empty())
        return std::fputs(early.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumko"));
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMKO_DESKTOP_ID));
    const TStartPlan plan = PlanStart(QApplication::arguments());
    if (plan.Exit)
        return plan.ExitCode;
    QApplication::setWindowIcon(LumkoIcon("lumko", "lumko.svg"));
    // Standard button texts (Yes, No, Cancel...) in the user's language, where Qt has them.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    CreateRegFile();
    int result = 0;
    {
        TLumkoForm form;
        // Told to end (the session ends, kill, Ctrl+C in a terminal), Lumko asks nothing: the
        // unsaved changes stay in the rescue copy, offered back at the next start.
        TExitSignals exitSignals([](int) {
            TRescueCopies::KeepAllForExit();
            // exit(), not quit(): quit() would ask the windows to close, and they would ask.
            QCoreApplication::exit(0);
        });
        form.show();
        OpenAtStart(form, plan.File);
        result = app.exec();
    }
    FreeRegFile();
    return result;
}
