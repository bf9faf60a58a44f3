// The tools' shared command line: each tool describes its options in one table and gets the
// same conventions as every other tool.
//
//   --name VALUE and --name=VALUE both give a value; "--" ends the options, so that an
//   operand may start with a dash; every other argument is an operand, in order.
//   --help prints the tool's usage text on standard output, --version its version line;
//   both end the tool with status 0 before it writes anything.
//   A usage error prints "TOOL: MESSAGE" and a pointer to --help on standard error (with no
//   arguments at all, the usage text itself) and ends the tool with status 2.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct CliOption {
  const char* name;                 // "--pack", or a short "-C"
  bool takesValue;
  // Takes the option's value ("" for a flag); false when the value does not fit it.
  std::function<bool(const char* value)> apply;
  const char* missing = nullptr;    // the message when the value is missing; default
                                    // "NAME needs a value"
};

struct CliTool {
  const char* name;   // "kivdata"
  const char* usage;  // the --help text, beginning "usage: "
};

// What a parse found: go on with the operands, or end with `status`.
struct CliParse {
  bool run = false;
  int status = 0;
  std::vector<std::string> operands;
};

// The version line every tool prints for --version.
std::string cliVersionLine(const char* tool);

// Parses argv[1..] against `options` without printing: false with *error for an unknown
// option, a missing value, a value given to a flag or a value that does not fit. *help and
// *version say whether --help or --version was given (both are always known options).
bool cliScan(int argc, char** argv, const std::vector<CliOption>& options,
             std::vector<std::string>* operands, bool* help, bool* version, std::string* error);

// cliScan with the conventions above: prints the help, the version or the usage error.
CliParse cliParse(const CliTool& tool, int argc, char** argv, const std::vector<CliOption>& options);

// Prints a usage error for `tool` on standard error and returns 2, its status.
int cliUsageError(const CliTool& tool, const std::string& message);
