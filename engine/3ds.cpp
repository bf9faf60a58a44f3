// The ASC reader: the first triangle mesh of a 3D Studio ASCII scene export, read line by line.
#include "engine/3ds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/syserror.h"

static const char rcsid[] = "$Id: 3DS.C 1.6 1995/12/09 17:30:02 zorvath Exp $";

static constexpr int READ_BUFFER = 1024;
static constexpr int MAX_LINE = 250;

// Lines come through a 1024-byte read buffer; a line longer than 250 characters counts as the
// end of the file.
struct LineReader {
  const FileOps* files;
  int handle;
  char buffer[READ_BUFFER];
  int filled, next;
  bool ended;
  char line[MAX_LINE + 2];
  int length;
};

static int nextByte(LineReader* in) {
  if (in->next == in->filled) {
    in->filled = in->files->read(in->handle, in->buffer, READ_BUFFER);
    in->next = 0;
    if (in->filled <= 0 || in->filled > READ_BUFFER) {
      in->filled = 0;
      return -1;
    }
  }
  return static_cast<unsigned char>(in->buffer[in->next++]);
}

static bool readLine(LineReader* in) {
  if (in->ended) return false;
  in->length = 0;
  for (;;) {
    int c = nextByte(in);
    if (c < 0) {
      in->ended = true;
      break;
    }
    if (c == '\n') break;
    if (in->length == MAX_LINE) {
      in->ended = true;
      return false;
    }
    in->line[in->length++] = static_cast<char>(c);
  }
  in->line[in->length] = 0;
  // The last line of a file may lack its line feed.
  return !(in->ended && in->length == 0);
}

// Reads lines until one starts with `prefix`; false at the end of the file.
static bool readLineStarting(LineReader* in, const char* prefix) {
  const size_t n = std::strlen(prefix);
  while (readLine(in))
    if (std::strncmp(in->line, prefix, n) == 0) return true;
  return false;
}

// Text from `offset` characters into the line on, or the empty end of the line when it is shorter.
static const char* at(const LineReader* in, const char* p, int offset) {
  const char* end = in->line + in->length;
  return (end - p) < offset ? end : p + offset;
}

static const char* find(const LineReader* in, const char* from, char c) {
  const char* p = std::strchr(from, c);
  return p ? p : in->line + in->length;
}

// A decimal integer as atol reads it, saturated to 32 bits.
static long readInteger(const char* p) {
  long value = std::strtol(p, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return value;
}

// A decimal number: sign, digits, fraction, exponent. Words such as "inf" or "nan" and hex forms
// are not numbers here and read as 0.
static float readNumber(const char* p) {
  while (*p == ' ' || *p == '\t') p++;
  const char* q = p;
  if (*q == '+' || *q == '-') q++;
  if (!((*q >= '0' && *q <= '9') || (*q == '.' && q[1] >= '0' && q[1] <= '9'))) return 0.0f;
  float value = std::strtof(p, nullptr);
  if (value > 3.0e38f) return 3.0e38f;
  if (value < -3.0e38f) return -3.0e38f;
  return value;
}

static void fail(Object* object, const char* text, int line) {
  if (object) freeObject(object);
  sys_error(text, rcsid, "3ds.c", line);
}

static void readVertex(LineReader* in, Vertex* v) {
  const char* x = find(in, in->line, 'X');
  const char* y = find(in, x, 'Y');
  const char* z = find(in, y, 'Z');
  v->position.x = readNumber(at(in, x, 2));
  v->position.y = readNumber(at(in, y, 2));
  v->position.z = readNumber(at(in, z, 2));
  const char* rest = at(in, find(in, z, ':'), 1);
  float u = 0, t = 0;
  const char* uu = std::strchr(rest, 'U');
  if (uu) {
    u = readNumber(at(in, uu, 2));
    rest = uu;
  }
  const char* vv = std::strchr(rest, 'V');
  if (vv) t = readNumber(at(in, vv, 2));
  v->u = truncToInt(u * 256.0f);
  v->v = truncToInt(t * 256.0f);
}

Object* Load3dsFile(const char* name, const FileOps& files) {
  debug_printf("Load3dsFile: \"%s\"\n", name);
  LineReader in{};
  in.files = &files;
  in.handle = files.open(name);
  const long fileLength = files.filelength(in.handle);
  if (!readLineStarting(&in, "Tri-mesh")) fail(nullptr, "Load3dsFile: Expecting 'Tri-mesh' but got EOF", __LINE__);
  const char* colon1 = find(&in, in.line, ':');
  const char* colon2 = find(&in, at(&in, colon1, 1), ':');
  long vertices = readInteger(at(&in, colon1, 2));
  long faces = readInteger(at(&in, colon2, 2));
  // Every vertex and face needs a line of its own ("Vertex" or "Face" and a line feed), so counts
  // the file cannot hold are refused before anything is allocated.
  if (vertices < 0 || faces < 0 || vertices * 7 + faces * 5 > fileLength)
    fail(nullptr, "Load3dsFile: vertex and face counts do not fit the file", __LINE__);
  Object* object = allocObject(static_cast<uint32_t>(vertices), static_cast<uint32_t>(faces),
                               static_cast<uint32_t>(3 * faces));
  readLine(&in);  // the vertex list heading
  debug_printf("  %s, %li vertices, %li faces.\n", name, vertices, faces);
  for (long j = 0; j < vertices; j++) {
    if (!readLineStarting(&in, "Vertex")) fail(object, "Load3dsFile: Expecting 'Vertex' but got EOF", __LINE__);
    if (readInteger(at(&in, in.line, 7)) != j) {
      debug_printf("Vertex discrepancy\n");
      fail(object, "Load3dsFile: Vertex discrepancy", __LINE__);
    }
    readVertex(&in, &object->VertexList[j]);
  }
  readLine(&in);  // the face list heading
  for (long k = 0; k < faces; k++) {
    if (!readLineStarting(&in, "Face")) fail(object, "Load3dsFile: Expecting 'Face' but got EOF", __LINE__);
    const char* from = at(&in, in.line, 5);
    if (readInteger(from) != k) {
      debug_printf("Face discrepancy\n");
      fail(object, "Load3dsFile: Face discrepancy", __LINE__);
    }
    allocfaceVertexIndexes(object, static_cast<uint32_t>(k), 3);
    const char* a = find(&in, from, 'A');
    const char* b = find(&in, a, 'B');
    const char* c = find(&in, b, 'C');
    int32_t* index = object->FaceList[k].VertexIndex;
    index[0] = static_cast<int32_t>(readInteger(at(&in, c, 2)));
    index[1] = static_cast<int32_t>(readInteger(at(&in, b, 2)));
    index[2] = static_cast<int32_t>(readInteger(at(&in, a, 2)));
  }
  files.close(in.handle);
  debug_printf("  Centering object\n");
  objectCenter(object);
  debug_printf("  Initializing normals\n");
  objectFinishLoad(object, name, kiv1Engine);
  debug_printf("  done.\n");
  return object;
}
