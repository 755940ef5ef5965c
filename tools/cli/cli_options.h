// Command-line options of one vorla-cli command: "--name VALUE", "--name=VALUE", "-x VALUE",
// flags, "--" ending the options, and everything else a file.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorla::cli {

struct OptionDef {
    const char* name;  // long name without "--"
    char shortName;    // 0 for none
    bool takesValue;
};

struct ParsedArgs {
    std::map<std::string, std::string> values;  // options with values, by long name
    std::set<std::string> flags;                // options without values, by long name
    std::vector<std::string> files;
    bool help = false;

    bool has(const std::string& name) const { return values.count(name) || flags.count(name); }
    std::string value(const std::string& name, const std::string& fallback = {}) const {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};

// false with error set ("unknown option '--x'", "option '--mode' needs a value").
// "--help" and "-h" are always known.
bool parseArgs(std::span<const std::string> args, std::span<const OptionDef> defs, ParsedArgs& out, std::string& error);

// A whole decimal number within [min, max]; false for anything else.
bool parseNumber(std::string_view text, long min, long max, long& out);

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a file or the engine failed
inline constexpr int kExitUsage = 2;   // bad command line

// Prints "vorla-cli: COMMAND: MESSAGE" (or "vorla-cli: MESSAGE" without a command) on stderr.
void printError(std::string_view command, std::string_view message);

// A bad command line: prints the message with a pointer to the command's help text
// ("... (see 'vorla-cli COMMAND --help')") and returns kExitUsage.
int usageError(std::string_view command, std::string_view message);

// Reads a command's arguments into out. When that ends the command it returns the exit code:
// kExitUsage after a usage error, kExitOk after printing the help text for --help.
std::optional<int> readCommandLine(std::string_view command, std::span<const std::string> args,
                                   std::span<const OptionDef> defs, const char* help, ParsedArgs& out);

}  // namespace vorla::cli
