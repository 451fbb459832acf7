// The main() of the benchmarks that drive the window: Qt's offscreen platform unless another
// is set, and the settings file and the open-request socket in the run's scratch folder, so a
// run never touches the user's.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <string>

#include "settings/LmkRegFile.h"

inline int RunWindowBenchmarks(int argc, char** argv, const std::string& scratch) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string settings = scratch + "/bench.reg";
    setenv("LUMKO_SETTINGS", settings.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
    // Rescue copies of the windows under test stay in the scratch folder too.
    setenv("XDG_STATE_HOME", scratch.c_str(), 1);
    QApplication app(argc, argv);
    CreateRegFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeRegFile();
    return 0;
}
