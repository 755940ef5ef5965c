// The program as its own process for the hostile-input tests: the real start-up, event loop,
// signals and exit of vorla95, with one addition a user would make: every box or dialog that
// opens is noted on standard error ("box: TEXT") and closed after half a second ("closed"), as
// a person reads it and presses Esc; progress windows are left to the program. "running" is
// noted when the event loop first runs.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/program/program_main.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

    QPointer<QWidget> seen;
    int ticks = 0;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != seen) {
            seen = modal;
            ticks = 0;
            if (!modal) return;
            const auto* box = qobject_cast<QMessageBox*>(modal);
            const QString text = box ? box->text() : modal->windowTitle();
            std::fprintf(stderr, "box: %s\n", qPrintable(text.simplified()));
            std::fflush(stderr);
            return;
        }
        // A progress window is the program's own to close.
        if (modal && !qobject_cast<QProgressDialog*>(modal) && ++ticks >= 5) {
            modal->close();
            std::fputs("closed\n", stderr);
            std::fflush(stderr);
        }
    });
    reader.start(100);
    QTimer::singleShot(0, [] {
        std::fputs("running\n", stderr);
        std::fflush(stderr);
    });
    // The engine by its path, as the program's other tests bind it (under the address sanitizer
    // dlopen runs from the sanitizer's library, which has no run path to search).
    vorla::AppEnvironment environment;
    environment.engineLibrary = VORLA_ENGINE_SO;
    return vorla::runProgram(application, args, std::move(environment));
}
