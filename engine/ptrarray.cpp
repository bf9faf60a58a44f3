// Arrays of pointers that grow and shrink by building a new array and freeing the old one.
#include "engine/ptrarray.h"

#include <cstring>

#include "kernel/syserror.h"
#include "kernel/sysmem.h"

// Each edit builds a zeroed block, copies the kept entries into it, frees the old block and
// returns the new one. Callers keep the count themselves and must replace their pointer with the
// result, since the one passed in is dead. Only the pointers are copied or dropped; the objects
// they point to are left alone.
static const char rcsid[] = "$Id: PTRARRAY.C 1.3 1995/10/14 11:02:55 zorvath Exp $";

static void** newArray(int32_t count, int line) {
  // The upper limit keeps the byte size within 32 bits: 2^26 pointers of 8 bytes are 512 MiB.
  if (count < 0 || count > (1 << 26)) sys_error("ptrarray: invalid array size", rcsid, "ptrarray.c", line);
  // The memory manager may not take empty blocks; an array of none still gets one slot.
  uint32_t size = static_cast<uint32_t>(sizeof(void*)) * static_cast<uint32_t>(count > 0 ? count : 1);
  void** array = static_cast<void**>(memAlloc(size, rcsid, "ptrarray.c", line));
  std::memset(array, 0, size);
  return array;
}

void** resizePtrArray(void** array, int32_t count, int32_t extra) {
  if (count < 0 || extra < 0) sys_error("resizePtrArray: invalid count", rcsid, "ptrarray.c", __LINE__);
  void** grown = newArray(count + extra, __LINE__);
  if (array) {
    if (count > 0) std::memcpy(grown, array, sizeof(void*) * static_cast<size_t>(count));
    memFree(array, rcsid, "ptrarray.c", __LINE__);
  }
  return grown;
}

void** insertPtrElement(void** array, int32_t count, int32_t index, int32_t n) {
  if (!array) sys_error("insertPtrElement: cannot insert into a NULL array!", rcsid, "ptrarray.c", __LINE__);
  if (count < 0 || n < 0 || index < 0 || index > count)
    sys_error("insertPtrElement: index out of range", rcsid, "ptrarray.c", __LINE__);
  // With count 3, index 1 and n 2, entry 0 stays, entries 1 and 2 move to 3 and 4, and slots 1 and
  // 2 are null. An index equal to count appends.
  void** grown = newArray(count + n, __LINE__);
  std::memcpy(grown, array, sizeof(void*) * static_cast<size_t>(index));
  std::memcpy(grown + index + n, array + index, sizeof(void*) * static_cast<size_t>(count - index));
  memFree(array, rcsid, "ptrarray.c", __LINE__);
  return grown;
}

void** deletePtrElement(void** array, int32_t count, int32_t index) {
  if (!array) sys_error("deletePtrElement: cannot delete from a NULL array!", rcsid, "ptrarray.c", __LINE__);
  // Removing the last entry leaves no array, so null comes back without index being looked at.
  if (count < 2) {
    memFree(array, rcsid, "ptrarray.c", __LINE__);
    return nullptr;
  }
  if (index < 0 || index >= count) sys_error("deletePtrElement: index out of range", rcsid, "ptrarray.c", __LINE__);
  void** shrunk = newArray(count - 1, __LINE__);
  std::memcpy(shrunk, array, sizeof(void*) * static_cast<size_t>(index));
  std::memcpy(shrunk + index, array + index + 1, sizeof(void*) * static_cast<size_t>(count - 1 - index));
  memFree(array, rcsid, "ptrarray.c", __LINE__);
  return shrunk;
}
