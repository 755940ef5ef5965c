// The program's run from its QApplication to its end: the start-up, the event loop, the exit
// sequence when the last window closes or a SIGTERM, SIGHUP or SIGINT comes, and the clean-up.
// main() calls it; the program's tests run it in a process of their own.
#pragma once

#include <QApplication>

#include <string>
#include <vector>

#include "app/shell/program/vorla_app.h"

namespace vorla {

// args: the command line without the program name. Returns the process's exit status.
int runProgram(QApplication& application, const std::vector<std::string>& args, AppEnvironment environment = {});

}  // namespace vorla
