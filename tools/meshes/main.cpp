// kivmeshes: writes the procedural meshes in ZOB, BIN (both forms) and ASC into a directory.
#include <cstdio>
#include <filesystem>
#include <string>

#include "kernel/sysmem.h"
#include "tools/cli/cli.h"
#include "tools/meshes/meshes.h"

// Builds each mesh of a fixed table in memory, writes it out in four files and frees it before
// making the next. The command line and the directory are settled first, so a bad call or an
// impossible directory ends the run before any mesh is made.
struct MeshMaker {
  const char* name;  // file stem, upper case as the show's file names
  Object* (*make)();
};

// The lambdas capture nothing, which lets them convert to plain function pointers.
static const MeshMaker makers[] = {
    {.name = "CUBE", .make = [] { return meshCube(200); }},
    {.name = "TORUS", .make = [] { return meshTorus(300, 100, 24, 12); }},
    {.name = "SPHERE", .make = [] { return meshSphere(250, 12, 16); }},
    {.name = "SHIP", .make = [] { return meshShip(600); }},
};

int main(int argc, char** argv) {
  const CliTool tool = {
      .name = "kivmeshes",
      .usage = "usage: kivmeshes DIR\n"
               "Writes CUBE, TORUS, SPHERE and SHIP into DIR (made when missing) as NAME.ZOB,\n"
               "NAME.BIN (kiv1 form), NAME2.BIN (kiv2 form, mode 0) and NAME.ASC.\n"
               "  --help  this text;  --version  the version\n"};
  const CliParse parse = cliParse(tool, argc, argv, {});
  if (!parse.run) return parse.status;
  if (parse.operands.size() != 1) return cliUsageError(tool, "give one DIR");
  const std::string dir = parse.operands[0];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The error code is tested, not the return value, which is also false when the directory already
  // exists.
  if (ec) {
    std::fprintf(stderr, "kivmeshes: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  init_mem();
  bool ok = true;
  for (const MeshMaker& m : makers) {
    Object* object = m.make();
    const std::string stem = dir + "/" + m.name;
    // The writer stands left of && so that it runs even after an earlier failure; with ok first,
    // one failure would skip all later files.
    ok = meshWriteZob(object, (stem + ".ZOB").c_str()) && ok;
    ok = meshWriteBin(object, (stem + ".BIN").c_str(), BinForm::kiv1) && ok;
    // The added 2 keeps the forms apart: CUBE.BIN and CUBE2.BIN.
    ok = meshWriteBin(object, (stem + "2.BIN").c_str(), BinForm::kiv2) && ok;
    ok = meshWriteAsc(object, (stem + ".ASC").c_str(), m.name) && ok;
    freeObject(object);
  }
  if (!ok) std::fprintf(stderr, "kivmeshes: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
