// vorla95: the program.
#include <QApplication>

#include <string>
#include <vector>

#include "app/shell/program/program_main.h"

int main(int argc, char** argv) {
    // --help and --version answer without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "--version") {
            // No QApplication exists yet here. Only the matched switch reaches initInstance, other
            // arguments are left out, and the process ends with the app's exit code without
            // entering an event loop.
            vorla::CVorlaApp app;
            app.initInstance({arg});
            return app.exitCode();
        }
    }
    QApplication application(argc, argv);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vorla::runProgram(application, args);
}
