/*
 * Puts the file information dialog in the File menu and runs it over the workbench's notebook. An
 * encoding chosen there goes to ChangeEncoding; the modified mark and caption follow only when
 * ShowInfo returns true, so Cancel changes neither.
 */
#include "shell/InfoCommand.h"

#include <QKeySequence>

#include "shell/Actions.h"
#include "shell/InfoForm.h"

TInfoCommand::TInfoCommand(TWorkbench& workbench) : W(workbench) {
    W.AddEntry(QStringLiteral("FileMenu"), QStringLiteral("Info"),
               W.AddAction(QStringLiteral("FileInfo"), QStringLiteral("Info..."),
                           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I),
                           QStringLiteral("File Information|Show information of the file"),
                           [this] { FileInfoExecute(); }));
}

void TInfoCommand::FileInfoExecute() {
    if (ShowInfo(W.Notebook(), W.Window(), [this](TCodePage to) { W.ChangeEncoding(to); })) {
        W.SetModified(true);
        W.UpdateCaption();
    }
}
