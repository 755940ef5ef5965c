// The main of a bench that runs real widgets: offscreen unless a platform is named, one
// QApplication for the whole run.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>

namespace vorla::bench {

inline int runWidgetBenchmarks(int argc, char** argv) {
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vorla::bench
