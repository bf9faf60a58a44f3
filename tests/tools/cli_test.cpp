// The tools' one command-line convention: --help and --version on standard output with status
// 0 and nothing written, usage errors on standard error with status 2, output folders made
// when missing; and the shared option reader underneath.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tools/cli/cli.h"

namespace {

namespace fs = std::filesystem;

struct Tool {
  const char* name;
  const char* path;
};

const Tool kTools[] = {
    {"kivpack", KIVPACK},    {"kivdata", KIVDATA}, {"kivpreview", KIVPREVIEW},
    {"kivplay", KIVPLAY},    {"kivview", KIVVIEW}, {"kivmeshes", KIVMESHES},
};

class ToolsCli : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(testing::TempDir()) / ("kiv_tools_cli_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs a tool in the empty scratch folder.
  ProgramRun run(const Tool& tool, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {tool.path};
    argv.insert(argv.end(), args.begin(), args.end());
    ProgramOptions o;
    o.dir = dir_.string();
    o.env = {{"KIV_VIDEO", "headless"}};
    return kiv_run_program(argv, o);
  }

  bool scratchIsEmpty() const { return fs::is_empty(dir_); }

  fs::path dir_;
};

// Every tool, every way of asking for help or the version, and every kind of usage error.
TEST_F(ToolsCli, HelpVersionAndUsageErrorsAreTheSameForEveryTool) {
  const struct Case {
    std::vector<std::string> args;
    int status;
    bool toStdout;       // the text is on standard output (else standard error)
    std::string text;    // "%s" stands for the tool's name
  } cases[] = {
      {{"--help"}, 0, true, "usage: %s"},
      {{"--version"}, 0, true, "%s 1.0"},
      {{"--bogus"}, 2, false, "%s: unknown option --bogus\n"},
      {{"--help=x"}, 2, false, "%s: --help takes no value\n"},
      {{"--", "--help", "a", "b", "c"}, 2, false, "%s: "},
  };
  for (const Tool& tool : kTools) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(tool.name) + " " + c.args[0]);
      std::string text = c.text;
      text.replace(text.find("%s"), 2, tool.name);
      const ProgramRun r = run(tool, c.args);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      const std::string& shown = c.toStdout ? r.out : r.err;
      const std::string& quiet = c.toStdout ? r.err : r.out;
      EXPECT_EQ(shown.find(text), 0u) << shown;
      EXPECT_EQ(quiet, "");
      EXPECT_TRUE(scratchIsEmpty()) << "wrote files";
    }
  }
}

// With no arguments at all a tool prints its usage on standard error (kivview, which needs a
// FILE, says that it is missing) and ends with status 2.
TEST_F(ToolsCli, NoArgumentsIsAUsageError) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const ProgramRun r = run(tool, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    const std::string expected =
        std::string(tool.name) == "kivview" ? "kivview: no file given" : "usage: " + std::string(tool.name);
    EXPECT_EQ(r.err.find(expected), 0u) << r.err;
  }
}

// kivdata writes nothing when only asked for help, even with an OUTDIR on the line; asked for
// its data it makes the missing folders of OUTDIR and of the archive.
TEST_F(ToolsCli, KivdataWritesOnlyWhenAsked) {
  const Tool& kivdata = kTools[1];
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"out", "--help"}, {"out", "--pack", "a/B.FIB", "--version"}, {"out", "--pack"}}) {
    SCOPED_TRACE(args.back());
    run(kivdata, args);
    EXPECT_TRUE(scratchIsEmpty());
  }
  const ProgramRun r = run(kivdata, {"deep/er/out", "--act-two", "--pack", "new/DEMO.FB2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(dir_ / "deep/er/out"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "new/DEMO.FB2"));
}

// kivmeshes makes a missing DIR; two DIRs are a usage error.
TEST_F(ToolsCli, KivmeshesMakesItsFolder) {
  const Tool& kivmeshes = kTools[5];
  EXPECT_EQ(run(kivmeshes, {"a", "b"}).status, 2);
  EXPECT_TRUE(scratchIsEmpty());
  const ProgramRun r = run(kivmeshes, {"new/meshes"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "new/meshes/TORUS.ZOB"));
}

// The shared reader: values after a space or an '=', "--" ending the options, operands in
// order, and the messages of each error.
TEST(CliScan, ReadsTheTable) {
  std::string pack;
  bool flag = false;
  const std::vector<CliOption> options = {
      {.name = "--pack", .takesValue = true, .apply = [&](const char* v) { return !(pack = v).empty(); }},
      {.name = "-C", .takesValue = true, .apply = [&](const char* v) { return *v != 'x'; },
       .missing = "-C needs a folder"},
      {.name = "--flag", .takesValue = false, .apply = [&](const char*) { return flag = true; }},
  };
  const struct Case {
    std::vector<const char*> args;
    bool ok;
    std::string error;
    std::vector<std::string> operands;
    std::string pack;
  } cases[] = {
      {{"a", "--pack", "P", "b"}, true, "", {"a", "b"}, "P"},
      {{"--pack=Q", "--flag", "-"}, true, "", {"-"}, "Q"},
      {{"--", "--pack", "-C"}, true, "", {"--pack", "-C"}, ""},
      {{"--pack"}, false, "--pack needs a value", {}, ""},
      {{"-C"}, false, "-C needs a folder", {}, ""},
      {{"-C", "x"}, false, "bad value for -C: x", {}, ""},
      {{"--flag=1"}, false, "--flag takes no value", {}, ""},
      {{"--nope"}, false, "unknown option --nope", {}, ""},
      {{"-q"}, false, "unknown option -q", {}, ""},
      {{"--\x1b[2J"}, false, "unknown option --\\x1b[2J", {}, ""},
      {{"-C", "x\n"}, false, "bad value for -C: x\\x0a", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    pack.clear();
    std::vector<char*> argv = {const_cast<char*>("tool")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    std::vector<std::string> operands;
    bool help = true, version = true;
    std::string error;
    EXPECT_EQ(cliScan(int(argv.size()), argv.data(), options, &operands, &help, &version, &error), c.ok);
    EXPECT_EQ(error, c.error);
    if (c.ok) {
      EXPECT_EQ(operands, c.operands);
      EXPECT_EQ(pack, c.pack);
      EXPECT_FALSE(help || version);
    }
  }
}

}  // namespace
