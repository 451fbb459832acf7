// The printing commands of the File menu: Print..., Print Setup... and Page Setup..., and the
// program's current printer, which Print Setup chooses for the rest of the run. Reaches the
// window through the workbench, which must outlive it.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "shell/Workbench.h"

class QPrinter;
class TTreeNode;

class TPrintCommands : public TFeatureModule {
public:
    explicit TPrintCommands(TWorkbench& workbench);
    ~TPrintCommands() override;

    void FilePrintExecute();
    void FilePrintSetupExecute();
    void FilePageSetupExecute();

private:
    // Made on first use: the system's default printer, else its first one, else the PDF
    // printer, so printing works on a machine without printers too.
    QPrinter& CurrentPrinter();
    // Throws the printer layer's error when the current printer cannot be used.
    QPrinter& UsablePrinter();
    void ShowProperties(QWidget* owner);
    void PrintSections(const std::vector<TTreeNode*>& sections, bool info, bool contents);
    QString AskPdfFileName(const QString& title);

    TWorkbench& W;
    std::unique_ptr<QPrinter> FPrinter;
};
