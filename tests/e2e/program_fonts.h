// The fonts the program draws with: its stored face names (the Japanese faces among them) mapped
// to the installed families, as the program maps them at start. Called once a QGuiApplication
// exists, so that layouts measured by a test match the program's windows.
#pragma once

namespace vorla::e2e {

void useProgramFonts();

}  // namespace vorla::e2e
