// The program in a process of its own for the settings tests: started on the folders below
// argv[1], it makes one change and confirms it with OK ("sheet": the VOL column in the
// other-settings sheet; "design": a colour in the design dialog), then says "ok" on standard
// output and waits to be killed.
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <string>

#include "tests/app/shell/program/settings_changes.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    QApplication application(argc, argv);
    vorla::program_test::ProgramRig rig(argv[1]);
    if (!rig.start({})) return 3;
    const std::string dialog = argv[2];
    if (dialog == "sheet")
        vorla::program_test::addVolumeColumn(rig);
    else if (dialog == "design")
        vorla::program_test::changeDesignColour(rig, vorla::program_test::kChosen);
    else
        return 2;
    std::fputs("ok\n", stdout);
    std::fflush(stdout);
    for (;;) pause();
}
