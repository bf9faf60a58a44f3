// kivmeshes: writes the procedural meshes in ZOB, BIN (both forms) and ASC into a directory.
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/sysmem.h"
#include "tools/meshes/meshes.h"

struct MeshMaker {
  const char* name;  // file stem, upper case as the show's file names
  Object* (*make)();
};

static const MeshMaker makers[] = {
    {.name = "CUBE", .make = [] { return meshCube(200); }},
    {.name = "TORUS", .make = [] { return meshTorus(300, 100, 24, 12); }},
    {.name = "SPHERE", .make = [] { return meshSphere(250, 12, 16); }},
    {.name = "SHIP", .make = [] { return meshShip(600); }},
};

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
    std::printf("usage: kivmeshes DIR\n"
                "Writes CUBE, TORUS, SPHERE and SHIP into DIR as NAME.ZOB, NAME.BIN (kiv1 form),\n"
                "NAME2.BIN (kiv2 form, mode 0) and NAME.ASC.\n");
    return argc == 2 ? 0 : 1;
  }
  init_mem();
  const std::string dir = argv[1];
  bool ok = true;
  for (const MeshMaker& m : makers) {
    Object* object = m.make();
    const std::string stem = dir + "/" + m.name;
    ok = meshWriteZob(object, (stem + ".ZOB").c_str()) && ok;
    ok = meshWriteBin(object, (stem + ".BIN").c_str(), BinForm::kiv1) && ok;
    ok = meshWriteBin(object, (stem + "2.BIN").c_str(), BinForm::kiv2) && ok;
    ok = meshWriteAsc(object, (stem + ".ASC").c_str(), m.name) && ok;
    freeObject(object);
  }
  if (!ok) std::fprintf(stderr, "kivmeshes: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
