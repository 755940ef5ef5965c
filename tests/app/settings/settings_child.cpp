// Runs one side of the two-process settings check:
//   app_shell_settings_child write FILE   writes the fixture values to FILE
//   app_shell_settings_child check FILE   exits 0 when FILE holds exactly the fixture values
#include <cstdio>
#include <cstring>

#include "app/settings/ini_settings_store.h"
#include "tests/app/settings/support/settings_fixture.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const auto values = vorla::test::trickyValues();
    if (std::strcmp(argv[1], "write") == 0) {
        vorla::IniSettingsStore store(argv[2]);
        for (const auto& v : values) {
            if (v.isNumber)
                store.writeNumber(v.section, v.key, v.number);
            else
                store.writeText(v.section, v.key, v.text);
        }
        return store.flush() ? 0 : 1;
    }
    if (std::strcmp(argv[1], "check") == 0) {
        const vorla::IniSettingsStore store(argv[2]);
        int wrong = 0;
        for (const auto& v : values) {
            bool ok = v.isNumber
                          ? store.readNumber(v.section, v.key, 12345) == v.number
                          : store.contains(v.section, v.key) && store.readText(v.section, v.key, "<missing>") == v.text;
            if (!ok) {
                std::fprintf(stderr, "wrong value: [%s] %s\n", v.section.c_str(), v.key.c_str());
                ++wrong;
            }
        }
        return wrong == 0 ? 0 : 1;
    }
    return 2;
}
