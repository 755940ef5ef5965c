// The commands of vorla-cli. Each takes the arguments after its name and returns the exit code.
#pragma once

#include <span>
#include <string>

namespace vorla::cli {

int runPlay(std::span<const std::string> args);
int runRender(std::span<const std::string> args);
int runConvert(std::span<const std::string> args);
int runInfo(std::span<const std::string> args);
int runDevices(std::span<const std::string> args);
int runList(std::span<const std::string> args);

}  // namespace vorla::cli
