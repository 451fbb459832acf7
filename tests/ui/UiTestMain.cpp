// Runs the window tests on the headless platform with one QApplication for all of them, away
// from the user's printers and settings.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test may send a job to a real printer: CUPS is pointed at a server that is not there,
    // so the PDF printer is the only one.
    qputenv("CUPS_SERVER", "/nonexistent/lumko-tests-use-no-printer");
    // The tests' own settings go to their temporary folders; this catches any that does not.
    if (qEnvironmentVariableIsEmpty("LUMKO_SETTINGS"))
        qputenv("LUMKO_SETTINGS", "/nonexistent/lumko-tests-settings-must-not-be-used.reg");
    // Nor the user's backups and rescue copies: a fixture that does not choose a state folder
    // gets this one, gone after the run.
    QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
