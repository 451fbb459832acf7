// Lumko, the tree-type notebook: the settings store, the main window and its event loop.
#include <QApplication>

#include "settings/LmkRegFile.h"
#include "shell/Icons.h"
#include "shell/uLumko.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumko"));
    QApplication::setWindowIcon(LumkoIcon("lumko", "lumko.svg"));
    CreateRegFile();
    int result = 0;
    {
        TLumkoForm form;
        form.show();
        result = app.exec();
    }
    FreeRegFile();
    return result;
}
