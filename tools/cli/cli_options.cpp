/*
 * Parses a command's arguments against its OptionDef table and words the mistakes alike for every
 * command that uses it. readCommandLine runs parseArgs, turns a failure into usageError's exit
 * code, prints the help if asked, and otherwise returns nullopt so that the command carries on.
 * Whichever spelling was typed, an option is stored under its long name. Parsing stops at the
 * first error, leaving in out what was read so far.
 */
#include "tools/cli/cli_options.h"

#include <charconv>
#include <cstdio>

namespace vorla::cli {

namespace {

const OptionDef* findLong(std::span<const OptionDef> defs, std::string_view name) {
    for (const OptionDef& s : defs)
        if (name == s.name) return &s;
    return nullptr;
}

const OptionDef* findShort(std::span<const OptionDef> defs, char name) {
    for (const OptionDef& s : defs)
        if (s.shortName != 0 && s.shortName == name) return &s;
    return nullptr;
}

}  // namespace

bool parseArgs(std::span<const std::string> args, std::span<const OptionDef> defs, ParsedArgs& out,
               std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as files, as does anything after "--", which is
        // how a file named "-x.mid" can be given.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            out.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Parsing goes on after this, so an unknown option later in the line still ends in a usage
        // error rather than the help text.
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            continue;
        }
        const OptionDef* def = nullptr;
        std::string value;
        bool hasInlineValue = false;
        if (arg.compare(0, 2, "--") == 0) {
            std::string name = arg.substr(2);
            // Split at the first '=' only: "--mode=A=B" gives "A=B". "--mode=" gives an empty
            // value and, being inline, does not take the next argument.
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
                hasInlineValue = true;
            }
            def = findLong(defs, name);
        } else if (arg.size() >= 2) {
            def = findShort(defs, arg[1]);
            // The rest of the argument is the value, as in "-x5" for "5". Short flags therefore
            // cannot be bundled: "-xy" with x a flag fails below with "takes no value".
            if (def && arg.size() > 2) {
                value = arg.substr(2);
                hasInlineValue = true;
            }
        }
        if (!def) {
            error = "unknown option '" + arg + "'";
            return false;
        }
        if (!def->takesValue) {
            if (hasInlineValue) {
                error = "option '--" + std::string(def->name) + "' takes no value";
                return false;
            }
            out.flags.insert(def->name);
            continue;
        }
        if (!hasInlineValue) {
            if (i + 1 >= args.size()) {
                error = "option '--" + std::string(def->name) + "' needs a value";
                return false;
            }
            // Taken as it stands, even with a leading dash, so "--mode --help" sets mode to
            // "--help" and shows no help.
            value = args[++i];
        }
        // A repeated option overwrites its earlier value; the last one counts.
        out.values[def->name] = value;
    }
    return true;
}

bool parseNumber(std::string_view text, long min, long max, long& out) {
    // from_chars accepts a minus sign but no plus sign, so the plus is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12x", and ec covers values too large for long.
    // out is written only on success.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    if (value < min || value > max) return false;
    out = value;
    return true;
}

void printError(std::string_view command, std::string_view message) {
    if (command.empty()) {
        // Printed with an explicit length because a string_view need not end in a null byte.
        std::fprintf(stderr, "vorla-cli: %.*s\n", static_cast<int>(message.size()), message.data());
    } else {
        std::fprintf(stderr, "vorla-cli: %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
                     static_cast<int>(message.size()), message.data());
    }
}

int usageError(std::string_view command, std::string_view message) {
    printError(command, std::string(message) + " (see 'vorla-cli " + std::string(command) + " --help')");
    return kExitUsage;
}

std::optional<int> readCommandLine(std::string_view command, std::span<const std::string> args,
                                   std::span<const OptionDef> defs, const char* help, ParsedArgs& out) {
    std::string error;
    if (!parseArgs(args, defs, out, error)) return usageError(command, error);
    if (out.help) {
        std::fputs(help, stdout);
        return kExitOk;
    }
    return std::nullopt;
}

}  // namespace vorla::cli
