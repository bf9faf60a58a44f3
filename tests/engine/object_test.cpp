// Objects and the three mesh readers: layouts, index orders, refusals and the ZOB round trip.
#include "engine/3ds.h"
#include "engine/object.h"
#include "tests/engine/engine_fixture.h"
#include "tools/meshes/meshes.h"

#include <map>

namespace {

using Objects = EngineTest;
using ::testing::HasSubstr;

// A ZOB of one triangle (or of the faces given), vertices at the corners given.
Bytes zob(const std::vector<Vector>& vertices, const std::vector<std::vector<int32_t>>& faces) {
  Bytes b;
  // The face count goes before the vertex count, and the header is 20 bytes: 12 of text and two
  // counts. Each vertex after it takes another 20.
  b.text("ZOB1TRI-MESH").i32(static_cast<int32_t>(faces.size())).i32(static_cast<int32_t>(vertices.size()));
  // Vertex i gets u = i and v = -i, so a loaded vertex shows which record it came from, and the
  // negative v shows that the sign survives.
  for (size_t i = 0; i < vertices.size(); i++)
    b.f32(vertices[i].x).f32(vertices[i].y).f32(vertices[i].z).i32(static_cast<int32_t>(i)).i32(-static_cast<int32_t>(i));
  for (const auto& f : faces) {
    // The count is written from the list itself, so a face of two or four indexes can be built for
    // the refusal tests.
    b.i32(static_cast<int32_t>(f.size()));
    for (int32_t i : f) b.i32(i);
    b.i32(2).i32(7);
  }
  return b;
}

// The mean of the corners is (10, 10, 0), which a centring loader subtracts from each of them.
const std::vector<Vector> kTriangle = {{0, 0, 0}, {30, 0, 0}, {0, 30, 0}};

// Builds the vector from a pair of pointers, so faces of two objects compare by index values and
// not by address.
std::vector<int32_t> indexes(const Face& f) { return {f.VertexIndex, f.VertexIndex + f.indexCount}; }

TEST_F(Objects, ZobSaveThenLoadGivesTheSameMesh) {
  // Taken before the first mesh exists, so whatever the save, the load or the two frees leave
  // behind shows in the count at the end.
  const int blocks = mem_live_blocks();
  Object* torus = meshTorus(300, 100, 12, 8);
  objectSetShading(torus, 4);
  // One face differs from the rest, so a reader that mixes up faces or repeats one record would be
  // caught.
  torus->FaceList[5].texture = 9;
  objectSave(torus, "TORUS.ZOB");
  Object* back = objectLoad("TORUS.ZOB");
  ASSERT_EQ(back->vertexCount, torus->vertexCount);
  ASSERT_EQ(back->faceCount, torus->faceCount);
  // Positions get a tolerance because objectLoad centres the mesh again, which can shift them by
  // rounding; u and v must match exactly.
  for (uint32_t i = 0; i < torus->vertexCount; i++) {
    EXPECT_NEAR(back->VertexList[i].position.x, torus->VertexList[i].position.x, 1e-3);
    EXPECT_NEAR(back->VertexList[i].position.z, torus->VertexList[i].position.z, 1e-3);
    EXPECT_EQ(back->VertexList[i].u, torus->VertexList[i].u);
    EXPECT_EQ(back->VertexList[i].v, torus->VertexList[i].v);
  }
  for (uint32_t i = 0; i < torus->faceCount; i++) {
    EXPECT_EQ(indexes(back->FaceList[i]), indexes(torus->FaceList[i]));
    EXPECT_EQ(back->FaceList[i].shading, 4);
    EXPECT_EQ(back->FaceList[i].texture, i == 5 ? 9 : 0);
    // The corner pointers must lead into the loaded object's own vertex list, at the place its
    // index names.
    EXPECT_EQ(back->FaceList[i].corner[1], &back->VertexList[back->FaceList[i].VertexIndex[1]]);
  }
  freeObject(back);
  freeObject(torus);
  EXPECT_EQ(mem_live_blocks(), blocks + 1);  // the file library's entry for the new file
}

TEST_F(Objects, ZobLoadCentresAndComputesUnitNormals) {
  put("T.ZOB", zob(kTriangle, {{0, 1, 2}}).data);
  Object* o = objectLoad("T.ZOB");
  // Centring takes the mean (10, 10, 0) away: 0 - 10 = -10 here, and 30 - 10 = 20 for the y of
  // vertex 2.
  EXPECT_FLOAT_EQ(o->VertexList[0].position.x, -10);
  EXPECT_FLOAT_EQ(o->VertexList[2].position.y, 20);
  // The triangle lies in the plane z = 0, so its unit normal is (0, 0, 1) or (0, 0, -1); fabs
  // accepts either direction.
  EXPECT_FLOAT_EQ(std::fabs(o->FaceList[0].normal.z), 1);
  // Vertex 1 belongs to this single face, so its normal must equal the face's exactly.
  EXPECT_EQ(o->FaceList[0].normal.z, o->VertexList[1].normal.z);
  EXPECT_EQ(o->VertexList[1].u, 1);
  EXPECT_EQ(o->VertexList[2].v, -2);
  EXPECT_EQ(o->turned, 1);
  freeObject(o);
}

TEST_F(Objects, BadZobFilesAreRefusedClearly) {
  // The file cut to 60 bytes holds the header and two of its three vertices. The last case claims
  // 0x7fffffff faces and vertices in 20 bytes; at 20 bytes a vertex the size overflows 32 bits,
  // yet it must still be reported as truncated.
  struct Case { std::string bytes, message; } cases[] = {
      {"ZOB2TRI-MESH", "Invalid ZOB file."},
      {"ZO", "Invalid ZOB file."},
      {"ZOB1QUADMESH", "ZOB file is not in trimesh format"},
      {zob(kTriangle, {{0, 1, 2, 0}}).data, "out of space in pre-allocated VertexIndex list"},
      {zob(kTriangle, {{0, 1, 3}}).data, "face 0 names vertex 3 of 3"},
      {zob(kTriangle, {{0, -1, 2}}).data, "face 0 names vertex -1 of 3"},
      {zob(kTriangle, {{0, 1}}).data, "face 0 has 2 vertex indexes"},
      {zob(kTriangle, {{0, 1, 2}}).data.substr(0, 60), "is truncated"},
      {Bytes().text("ZOB1TRI-MESH").i32(0x7fffffff).i32(0x7fffffff).data, "is truncated"},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    const std::string name = "BAD" + std::to_string(i) + ".ZOB";
    put(name, cases[i].bytes);
    SCOPED_TRACE(name);
    // The load is expected to end in the fatal report and not return, so there is no object to
    // free.
    EXPECT_FATAL(objectLoad(name.c_str()), cases[i].message);
  }
}

TEST_F(Objects, DegenerateFacesGetNoDirectionAndUnusedVerticesNone) {
  // Face 1 has collinear corners; vertex 3 belongs to no face.
  put("D.ZOB", zob({{0, 0, 0}, {30, 0, 0}, {0, 30, 0}, {60, 0, 0}, {5, 5, 5}}, {{0, 1, 2}, {0, 1, 3}}).data);
  Object* o = objectLoad("D.ZOB");
  // Corners 0, 30 and 60 on the x axis give a zero cross product. Dividing by its length would
  // give NaN, so the normal has to stay exactly zero.
  const Vector& n = o->FaceList[1].normal;
  EXPECT_TRUE(n.x == 0 && n.y == 0 && n.z == 0);
  // The degenerate face adds nothing: vertex 0 keeps the normal of face 0 alone.
  EXPECT_EQ(o->VertexList[0].normal.z, o->FaceList[0].normal.z);
  // Vertex 4 at (5, 5, 5) is named by neither face, so no face normal is ever added to it.
  const Vector& unused = o->VertexList[4].normal;
  EXPECT_TRUE(unused.x == 0 && unused.y == 0 && unused.z == 0);
  // The warning goes to the log and the load carries on; slurp flushes the log before reading it.
  EXPECT_THAT(slurp("debug.log"), HasSubstr("NormalizeVector: warning vector is <0,0,0>."));
  freeObject(o);
}

Bytes bin(const std::vector<int32_t>& face, int32_t shading) {
  Bytes b;
  // No signature here: the file opens with the face count and the vertex count. Coordinates are
  // integers, unlike the floats of a ZOB.
  b.i32(1).i32(4);
  const int32_t v[4][3] = {{0, 0, 0}, {40, 0, 0}, {0, 40, 0}, {0, 0, 40}};
  for (const auto& p : v) b.i32(p[0]).i32(p[1]).i32(p[2]).i32(3).i32(4);
  b.i32(static_cast<int32_t>(face.size()));
  for (int32_t i : face) b.i32(i);
  // Shading comes before texture; the fixed texture 11 lets a test see that the two are not
  // exchanged.
  return b.i32(shading).i32(11);
}

TEST_F(Objects, BinReadersOrderIndexesAndNumberShadingsByBuild) {
  // The older reader moves 5, 6, 9 and 10 down to 4, 5, 7 and 8 and leaves 3, 4 and 13 alone, so 4
  // and 5 in a file both end up as 4.
  struct Case { int32_t shading, kiv1; } renumber[] = {{5, 4}, {6, 5}, {9, 7}, {10, 8}, {3, 3}, {4, 4}, {13, 13}};
  for (const Case& c : renumber) {
    put("R.BIN", bin({0, 1, 2}, c.shading).data);
    Object* o = objectLoadOldBinary("R.BIN");
    EXPECT_EQ(o->FaceList[0].shading, c.kiv1) << c.shading;
    // This reader reverses the three indexes, which turns the winding round.
    EXPECT_EQ(indexes(o->FaceList[0]), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(o->FaceList[0].texture, 11);
    freeObject(o);
  }
  // With 0, 1, 3 the possible orders stay distinct: kept is 0 1 3, reversed 3 1 0, last two
  // exchanged 0 3 1. Shading 6 would come back as 5 from the older reader.
  put("K.BIN", bin({0, 1, 3}, 6).data);
  Object* keep = objectLoadBinary("K.BIN", 0, fib2_file_ops);
  EXPECT_EQ(indexes(keep->FaceList[0]), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(keep->FaceList[0].shading, 6);
  EXPECT_EQ(keep->faceMode, 0);
  // The second argument 1 exchanges the last two indexes, so the winding turns but the first
  // corner stays.
  Object* swapped = objectLoadBinary("K.BIN", 1, fib2_file_ops);
  EXPECT_EQ(indexes(swapped->FaceList[0]), (std::vector<int32_t>{0, 3, 1}));
  freeObject(keep);
  freeObject(swapped);
  // Four vertices are numbered 0 to 3, so 4 is the first index past the end.
  put("X.BIN", bin({0, 1, 4}, 2).data);
  EXPECT_FATAL(objectLoadOldBinary("X.BIN"), "face 0 names vertex 4 of 4");
}

TEST_F(Objects, EachBinReaderNamesItselfInItsLogLineAndItsMessages) {
  struct Case {
    const char* reader;
    Object* (*load)(const char* name);
  } cases[] = {
      {"objectLoadOldBinary", [](const char* name) { return objectLoadOldBinary(name); }},
      {"objectLoadBinary", [](const char* name) { return objectLoadBinary(name, 0, fib2_file_ops); }},
      {"objectLoadBinary", [](const char* name) { return objectLoadBinary(name, 1, fib2_file_ops); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader);
    // Without emptying the log, lines from the previous reader would make the check for the other
    // name fail.
    clear_debug();
    put("G.BIN", bin({0, 1, 2}, 3).data);
    freeObject(c.load("G.BIN"));
    const std::string log = slurp("debug.log");
    EXPECT_THAT(log, HasSubstr(std::string(c.reader) + ": \"G.BIN\"\n"));
    const char* other = std::strcmp(c.reader, "objectLoadBinary") == 0 ? "objectLoadOldBinary" : "objectLoadBinary:";
    EXPECT_THAT(log, ::testing::Not(HasSubstr(other)));
    // A file cut inside its vertices.
    put("T.BIN", bin({0, 1, 2}, 3).data.substr(0, 30));
    // The 30 bytes hold two counts (8 bytes), one vertex (20) and the first two bytes of the next.
    EXPECT_FATAL(c.load("T.BIN"), std::string(c.reader) + ": \"T.BIN\" is truncated");
  }
}

TEST_F(Objects, OlderBinWriterRoundTrips) {
  Object* ship = meshShip(600);
  // Shading 9 tells the readers apart: objectLoadOldBinary would turn it into 7, while
  // objectLoadBinary must return it unchanged.
  objectSetShading(ship, 9);
  objectSaveBinary(ship, "SHIP.BIN");
  file_register("SHIP.BIN");
  Object* back = objectLoadBinary("SHIP.BIN", 0, fib2_file_ops);
  ASSERT_EQ(back->faceCount, ship->faceCount);
  for (uint32_t i = 0; i < ship->faceCount; i++) {
    EXPECT_EQ(indexes(back->FaceList[i]), indexes(ship->FaceList[i]));
    EXPECT_EQ(back->FaceList[i].shading, 9);
  }
  freeObject(back);
  freeObject(ship);
}

// Vertex 3 alone carries U and V, and the second header announces counts that would break the test
// if the reader went on to it.
const char* kAsc =
    "Named object: \"thing\"\n"
    "Tri-mesh, Vertices: 4     Faces: 2\n"
    "Vertex list:\n"
    "Vertex 0:  X: 0     Y: 0     Z: 0\n"
    "Vertex 1:  X: 20     Y: 0     Z: 0\n"
    "Vertex 2:  X: 0     Y: 20     Z: 0\n"
    "Vertex 3:  X: 1.5     Y: -2     Z: 10     U: 0.5     V: 0.25\n"
    "Face list:\n"
    "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n"
    "Smoothing:  1\n"
    "Material:\"FACE\"\n"
    "Face 1:    A:1 B:3 C:2 AB:1 BC:1 CA:1\n"
    "Tri-mesh, Vertices: 99     Faces: 99\n";

TEST_F(Objects, AscReaderTakesTheFirstMesh) {
  put("A.ASC", kAsc);
  Object* o = Load3dsFile("A.ASC");
  ASSERT_EQ(o->vertexCount, 4u);
  ASSERT_EQ(o->faceCount, 2u);
  // A, B, C are stored in reverse, as by the older BIN reader: 0 1 2 becomes 2 1 0, and 1 3 2
  // becomes 2 3 1.
  EXPECT_EQ(indexes(o->FaceList[0]), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(indexes(o->FaceList[1]), (std::vector<int32_t>{2, 3, 1}));
  // Centred on the mean (5.375, 4.5, 2.5).
  EXPECT_FLOAT_EQ(o->VertexList[3].position.x, 1.5f - 5.375f);
  EXPECT_FLOAT_EQ(o->VertexList[3].position.y, -2.0f - 4.5f);
  EXPECT_FLOAT_EQ(o->VertexList[3].position.z, 10.0f - 2.5f);
  // Texture fractions are scaled by 256: 0.5 gives 128 and 0.25 gives 64. A vertex without U or V
  // gets 0.
  EXPECT_EQ(o->VertexList[3].u, 128);
  EXPECT_EQ(o->VertexList[3].v, 64);
  EXPECT_EQ(o->VertexList[0].u, 0);
  EXPECT_EQ(o->FaceList[0].shading, 0);
  freeObject(o);
}

TEST_F(Objects, BadAscFilesAreRefusedClearly) {
  // Vertex and face numbers must run from 0 without gaps, and counts that are negative or too
  // large for the file are refused. In the last case a header does follow the 300-character line,
  // but the search is expected not to get past that line.
  struct Case { std::string text, message; } cases[] = {
      {"nothing here\n", "Expecting 'Tri-mesh' but got EOF"},
      {"Tri-mesh, Vertices: 2     Faces: 0\nVertex list:\nVertex 0: X: 1 Y: 2 Z: 3\nVertex 2: X: 1 Y: 2 Z: 3\n",
       "Load3dsFile: Vertex discrepancy"},
      {"Tri-mesh, Vertices: 2     Faces: 0\nVertex list:\nVertex 0: X: 1 Y: 2 Z: 3\n\n\n\n\n\n",
       "Expecting 'Vertex' but got EOF"},
      {"Tri-mesh, Vertices: 1     Faces: 2\nVertex list:\nVertex 0: X: 1 Y: 2 Z: 3\nFace list:\nFace 0: A:0 B:0 C:0\n\n\n\n",
       "Expecting 'Face' but got EOF"},
      {"Tri-mesh, Vertices: 1     Faces: 1\nVertex list:\nVertex 0: X: 1 Y: 2 Z: 3\nFace list:\nFace 1: A:0 B:0 C:0\n",
       "Load3dsFile: Face discrepancy"},
      {"Tri-mesh, Vertices: 1     Faces: 1\nVertex list:\nVertex 0: X: 1\nFace list:\nFace 0: A:0 B:0 C:5\n",
       "face 0 names vertex 5 of 1"},
      {"Tri-mesh, Vertices: 2000000000     Faces: 5\n", "counts do not fit the file"},
      {"Tri-mesh, Vertices: -1     Faces: 5\n", "counts do not fit the file"},
      {std::string(300, 'x') + "\nTri-mesh, Vertices: 0     Faces: 0\n", "Expecting 'Tri-mesh' but got EOF"},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    const std::string name = "BAD" + std::to_string(i) + ".ASC";
    put(name, cases[i].text);
    SCOPED_TRACE(name);
    EXPECT_FATAL(Load3dsFile(name.c_str()), cases[i].message);
  }
}

TEST_F(Objects, GeneratedMeshesAreClosedAndFaceOutward) {
  Object* meshes[] = {meshCube(200), meshTorus(300, 100, 12, 8), meshSphere(250, 8, 12)};
  for (Object* o : meshes) {
    if (o == meshes[0]) continue;  // the cube's sides have corners of their own
    // Each edge is walked once in each direction: a closed, consistently wound surface.
    std::map<std::pair<int32_t, int32_t>, int> edges;
    // The key is a directed edge, from one corner to the next. Two neighbours wound alike walk
    // their shared edge in opposite directions, so each key occurs once and its reverse exists.
    for (uint32_t f = 0; f < o->faceCount; f++)
      for (int k = 0; k < 3; k++) edges[{o->FaceList[f].VertexIndex[k], o->FaceList[f].VertexIndex[(k + 1) % 3]}]++;
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
  }
  // Every face normal points away from the inside: the centre, or the torus's ring.
  for (Object* o : meshes) {
    for (uint32_t f = 0; f < o->faceCount; f++) {
      // c becomes the middle of the triangle, and its dot product with the normal is positive when
      // the normal points away from the origin.
      Vector c{0, 0, 0};
      for (int k = 0; k < 3; k++) vectorAdd(&c, &c, &o->FaceList[f].corner[k]->position);
      vectorScale(&c, &c, 1.0f / 3);
      if (o == meshes[1]) {
        // For the torus, c is measured from the nearest point of the ring of radius 300 around the
        // y axis: a middle at (400, 0, 0) has r = 400 and becomes (100, 0, 0). r is taken first
        // because the next lines change c.
        const float r = std::sqrt(c.x * c.x + c.z * c.z);
        c.x -= 300 * c.x / r;
        c.z -= 300 * c.z / r;
      }
      EXPECT_GT(vectorDot(&c, &o->FaceList[f].normal), 0) << f;
    }
    freeObject(o);
  }
}

TEST_F(Objects, WrittenMeshFilesLoadBackInEveryFormat) {
  Object* cube = meshCube(200);
  objectSetShading(cube, 7);
  ASSERT_TRUE(meshWriteZob(cube, "C.ZOB"));
  ASSERT_TRUE(meshWriteBin(cube, "C.BIN", BinForm::kiv1));
  ASSERT_TRUE(meshWriteBin(cube, "C2.BIN", BinForm::kiv2));
  ASSERT_TRUE(meshWriteAsc(cube, "C.ASC", "CUBE"));
  // The mesh writers are given just a name, so their files are listed here before the loaders look
  // for them.
  for (const char* n : {"C.ZOB", "C.BIN", "C2.BIN", "C.ASC"}) file_register(n);
  Object* loaded[] = {objectLoadByExtension("C.ZOB"), objectLoadByExtension("C.BIN"),
                      objectLoadBinary("C2.BIN", 0, fib2_file_ops), objectLoadByExtension("C.ASC")};
  for (Object* o : loaded) {
    ASSERT_EQ(o->faceCount, cube->faceCount);
    for (uint32_t f = 0; f < cube->faceCount; f++) {
      // The two BIN forms are read by different calls, yet both must return the cube's own index
      // order and shading.
      EXPECT_EQ(indexes(o->FaceList[f]), indexes(cube->FaceList[f]));
      // The ASC file brings no shading back, so its faces load with 0.
      EXPECT_EQ(o->FaceList[f].shading, o == loaded[3] ? 0 : 7);
    }
    for (uint32_t i = 0; i < cube->vertexCount; i++) {
      EXPECT_NEAR(o->VertexList[i].position.y, cube->VertexList[i].position.y, 1e-3);
      // One unit of slack, since an ASC file holds u as a fraction that is scaled back to a whole
      // number.
      EXPECT_NEAR(o->VertexList[i].u, cube->VertexList[i].u, 1);
    }
    freeObject(o);
  }
  EXPECT_FATAL(objectLoadByExtension("CUBE"), "object file has no extention!");
  // C.ZOB loaded above, but the lower-case extension is refused: the match is case-sensitive.
  EXPECT_FATAL(objectLoadByExtension("C.zob"), "ooh, what a pooey object!");
  freeObject(cube);
}

TEST_F(Objects, ReferencesAndTurningFollowTheBuild) {
  Object* o = allocObject(3, 1, 3);
  allocfaceVertexIndexes(o, 0, 3);
  const int before = mem_live_blocks();
  // Cloning hands back the same object with one more reference, so the first freeObject gives up
  // that reference and releases no memory.
  EXPECT_EQ(cloneObject(o), o);
  freeObject(o);
  EXPECT_EQ(mem_live_blocks(), before);
  objectRotate(o, 370, -20, 5);
  // Without a build argument the angle is stored as given, even beyond a full turn.
  EXPECT_EQ(o->angles.x, 370);
  Object* old = allocObject(3, 1, 3, kiv2Engine);
  EXPECT_EQ(old->FaceList[0].shading, 3);
  objectRotate(old, 370, -20, 5, kiv2Engine);
  // kiv2Engine brings angles into one turn: 370 - 360 = 10 and -20 + 360 = 340.
  EXPECT_EQ(old->angles.x, 10);
  EXPECT_EQ(old->angles.y, 340);
  Matrix m;
  matrixFromAngles(&m, 10, 340, 5);
  // The matrix must match byte for byte one built from the wrapped angles, so it is already up to
  // date when objectRotate returns.
  EXPECT_EQ(std::memcmp(&old->matrix, &m, sizeof m), 0);
  allocfaceVertexIndexes(old, 0, 3);
  freeObject(old);
  // This second free of o drops its last reference; the clone's was given up earlier.
  freeObject(o);
  EXPECT_EQ(mem_live_blocks(), 0);
  EXPECT_FATAL(freeObject(nullptr), "freeObject: invalid object pointer");
  EXPECT_FATAL(cloneObject(nullptr), "cloneObject: invalid object pointer");
}

}  // namespace
