// vorla95: the program.
#include <QApplication>

#include <string>
#include <vector>

#include "app/shell/program/vorla_app.h"

int main(int argc, char** argv) {
    // --help and --version answer without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "--version") {
            // This runs before any QApplication exists, so initInstance() must answer these two
            // switches without touching widgets.
            vorla::CVorlaApp app;
            app.initInstance({arg});
            return app.exitCode();
        }
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorla95"));
    QApplication::setQuitOnLastWindowClosed(false);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    int status = 0;
    {
        // The inner block destroys the app, and its windows with it, while the QApplication still
        // exists.
        vorla::CVorlaApp app;
        // Queued, because a quit() called before exec() has no effect; a queued one waits for the
        // event loop.
        QObject::connect(&app, &vorla::CVorlaApp::finished, &application, &QApplication::quit, Qt::QueuedConnection);
        if (app.initInstance(args))
            status = application.exec();
        else
            status = app.exitCode();
        app.exitInstance();
    }
    return status;
}
