// The manual pages keep up with the programs: vorla-cli(1) names every command its --help lists,
// both pages name every VORLA_* variable the engine and the programs read, and both carry the
// project's one version number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/cli_runner.h"

namespace vorla::test {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const fs::path kSource = VORLA_SOURCE_DIR;

// The commands of vorla-cli --help: the first word of each indented line under "Commands:".
std::vector<std::string> helpCommands() {
    CliSandbox box;
    const CliResult help = box.run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    std::vector<std::string> commands;
    std::istringstream lines(help.out);
    bool inCommands = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "Commands:") {
            inCommands = true;
            continue;
        }
        if (inCommands && !line.empty() && line[0] != ' ') break;
        std::smatch word;
        if (inCommands && std::regex_search(line, word, std::regex(R"(^  ([a-z]+)\b)"))) commands.push_back(word[1]);
    }
    return commands;
}

// Every "VORLA_..." text of the sources that ship: the variables the engine and the programs read.
std::set<std::string> variablesRead() {
    // Texts of that form that are no variable.
    const std::set<std::string> notVariables{"VORLA_FILE_LIST"};  // the list file's first line
    std::set<std::string> names;
    const std::regex quoted(R"re("(VORLA_[A-Z0-9_]+)")re");
    for (const char* folder : {"engine", "app", "tools", "shared"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            const std::string text = readText(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it)
                if (!notVariables.count((*it)[1])) names.insert((*it)[1]);
        }
    }
    return names;
}

TEST(ManPages, NameEveryCommandEveryVariableAndTheVersion) {
    const std::string cli = readText(kSource / "packaging/man/vorla-cli.1");
    const std::string program = readText(kSource / "packaging/man/vorla95.1");
    ASSERT_FALSE(cli.empty());
    ASSERT_FALSE(program.empty());

    const std::vector<std::string> commands = helpCommands();
    EXPECT_GE(commands.size(), 7u) << "play render convert info list devices help";
    for (const std::string& command : commands)
        EXPECT_TRUE(std::regex_search(cli, std::regex("\n\\.BI? \"?" + command + "\\b")))
            << "vorla-cli(1) lacks the command " << command;

    const std::set<std::string> variables = variablesRead();
    EXPECT_TRUE(variables.count("VORLA_SOUNDFONT") && variables.count("VORLA_MIDI_CAPTURE"));
    for (const std::string& variable : variables) {
        EXPECT_NE(cli.find(variable), std::string::npos) << "vorla-cli(1) lacks " << variable;
        EXPECT_NE(program.find(variable), std::string::npos) << "vorla95(1) lacks " << variable;
    }

    const std::string version = "\"Vorla95 " VORLA_PROJECT_VERSION "\"";
    for (const std::string* page : {&cli, &program})
        EXPECT_NE(page->substr(0, page->find('\n')).find(version), std::string::npos) << page->substr(0, 80);
}

}  // namespace
}  // namespace vorla::test
