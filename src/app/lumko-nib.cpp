// lumko-nib: the command-line tool over the notebook core (see core/NibTool.h).
#include <iostream>
#include <string>
#include <vector>

#include "core/NibTool.h"
#include "exchange/ExportTool.h"
#include "exchange/ImportTool.h"
#include "exchange/Utf8Search.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // The commands of the other formats.
    AddExportNibCommand();
    RegisterImportTool();
    // grep in UTF-8 notebooks folds case and finds words by Qt's Unicode tables.
    InstallUtf8SearchRules();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return RunNibTool(args, std::cout, std::cerr);
}
