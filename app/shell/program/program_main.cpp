/*
 * Takes the application object from start-up through the event loop to exitInstance, and gathers
 * the ways of ending the loop. The app's finished signal is queued, so a quit asked for inside a
 * handler takes effect once control is back in the loop. An exit signal goes through exitNow
 * instead, which closes dialogs and then uses the main frame's own exit command.
 */
#include "app/shell/program/program_main.h"

#include <QTimer>

#include <functional>

#include "app/library/song_library.h"
#include "app/shell/instance/exit_signals.h"
#include "app/shell/windows/main_frame.h"

namespace vorla {

int runProgram(QApplication& application, const std::vector<std::string>& args, AppEnvironment environment) {
    QApplication::setApplicationName(QStringLiteral("Vorla95"));
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
    CVorlaApp app(std::move(environment));
    QObject::connect(&app, &CVorlaApp::finished, &application, &QApplication::quit, Qt::QueuedConnection);
    ExitSignals exitSignals;
    // Declared before it is assigned because the lambda hands itself to the timer for another try.
    std::function<void()> exitNow;
    exitNow = [&app, &exitNow] {
        // Long work lets events through; the exit waits for its end.
        if (app.library() && app.library()->busy()) {
            QTimer::singleShot(100, &app, exitNow);
            return;
        }
        // A dialog open at that moment is cancelled first, as its Esc key would.
        for (int open = 0; open < 8; ++open) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->close()) break;
        }
        if (CMainFrame* frame = app.mainFrame())
            frame->exitCommand();
        else
            QApplication::quit();
    };
    QObject::connect(&exitSignals, &ExitSignals::received, &app, [&exitNow] { exitNow(); });
    if (app.initInstance(args))
        status = application.exec();
    else
        status = app.exitCode();
    app.exitInstance();
    return status;
}

}  // namespace vorla
