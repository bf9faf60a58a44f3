// The tools' shared command line: the option table's reader and the messages of --help,
// --version and usage errors.
#include "tools/cli/cli.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kToolsVersion = "1.0";

// Names match exactly and the first match wins. The pointer goes into the caller's vector, which
// must stay unchanged while it is used.
const CliOption* findOption(const std::vector<CliOption>& options, const std::string& name) {
  for (const CliOption& option : options)
    if (name == option.name) return &option;
  return nullptr;
}

// An argument as a message shows it: control bytes as \xHH, so that no argument can drive
// the terminal.
std::string shown(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    // Where char is signed, a byte of 0x80 or more would be negative and count as below 0x20; as
    // unsigned, UTF-8 text passes unchanged.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace

std::string cliVersionLine(const char* tool) {
  return std::string(tool) + " " + kToolsVersion + " (Prismatic tools)\n";
}

bool cliScan(int argc, char** argv, const std::vector<CliOption>& options,
             std::vector<std::string>* operands, bool* help, bool* version, std::string* error) {
  *help = *version = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A lone "-" and an empty argument are operands too, and after "--" so is even --help.
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
      operands->push_back(arg);
      continue;
    }
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    const char* value = nullptr;
    const size_t equals = name.find('=');
    // Only long names split, at the first '=': --pack=a=b gives a=b, while -C=x is looked up
    // whole.
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = arg + equals + 1;
      name.resize(equals);
    }
    // Checked ahead of the table, so a tool's own entry of either name is not reached. The scan
    // goes on, and a later bad option still makes it fail.
    if (name == "--help" || name == "--version") {
      if (value != nullptr) {
        *error = shown(name) + " takes no value";
        return false;
      }
      (name == "--help" ? *help : *version) = true;
      continue;
    }
    const CliOption* option = findOption(options, name);
    if (option == nullptr) {
      *error = "unknown option " + shown(name);
      return false;
    }
    if (option->takesValue && value == nullptr) {
      if (i + 1 >= argc) {
        *error = option->missing ? option->missing : name + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so --pack --help hands "--help" to the
      // option.
      value = argv[++i];
    }
    // --flag= is refused as well: its value is empty but not null.
    if (!option->takesValue && value != nullptr) {
      *error = name + " takes no value";
      return false;
    }
    // Runs during the scan, so options further left have already taken effect when a later one
    // fails.
    if (!option->apply(value ? value : "")) {
      *error = "bad value for " + name + ": " + shown(value ? value : "");
      return false;
    }
  }
  return true;
}

CliParse cliParse(const CliTool& tool, int argc, char** argv, const std::vector<CliOption>& options) {
  CliParse parse;
  bool help = false, version = false;
  std::string error;
  if (!cliScan(argc, argv, options, &parse.operands, &help, &version, &error)) {
    parse.status = cliUsageError(tool, error);
    return parse;
  }
  // Help wins when both were given.
  if (help) {
    std::fputs(tool.usage, stdout);
  } else if (version) {
    std::fputs(cliVersionLine(tool.name).c_str(), stdout);
  } else if (argc < 2) {
    // Reached only with no arguments; a lone "--" makes argc 2 and runs the tool without operands.
    std::fputs(tool.usage, stderr);
    parse.status = 2;
  } else {
    parse.run = true;
  }
  return parse;
}

int cliUsageError(const CliTool& tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n(%s --help says how)\n", tool.name, message.c_str(), tool.name);
  return 2;
}
