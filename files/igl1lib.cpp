// The older file library of act two: DEMO.FB2 (IGL1) read member by member, plain files in data/.
#include "files/igl1lib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "files/diskfile.h"
#include "files/fibdir.h"
#include "kernel/syserror.h"
#include "platform/pc_dos.h"

namespace igl1 {
namespace {

// Holds DATA_DIR plus a listed name: at most 5 + 64 characters and the terminator, since
// init_filelib skips longer names.
constexpr int PATH_SIZE = 8 + 256;

// One node of the list that file_open searches, covering archive members and plain files alike;
// open handles point into it.
struct FileEntry {
  char name[FILE_NAME_SIZE + 1];
  uint32_t length;
  // Zero for plain files, so file_open can seek to it in both cases.
  uint64_t start;   // absolute position of a member's first byte in the archive
  bool member;
  FileEntry* next;
};

// A slot is free exactly when entry is null; file_open and checked both rely on that.
struct FileHandle {
  FileEntry* entry;
  FILE* platform;   // a member's own open of the archive, or the plain file
  // Kept for members only, where it never exceeds entry->length. Plain files rely on the stream's
  // own position.
  uint32_t position;
};

// The trap goes first, so one that throws leaves before anything is printed or the program ends.
void default_report(const char* message) {
  sys_call_error_trap(3, message);
  std::printf("%s\n", message);
  pc_exit(3);
}
void* default_alloc(uint32_t size) {
  // malloc(0) may return null, so one byte is requested instead and null can only mean that memory
  // ran out.
  void* p = std::malloc(size ? size : 1);
  if (!p) default_report("Out of memory");
  return p;
}
int default_release(void* block) {
  std::free(block);
  return 1;
}

struct Library {
  Services services{.report = default_report, .alloc = default_alloc, .release = default_release};
  bool initialised = false;
  FileEntry* files = nullptr;
  // Address of the link the next entry goes into: files itself while the list is empty, then the
  // last entry's next. It points into this object, so a Library must not be copied.
  FileEntry** files_tail = &files;
  FileHandle handles[FILE_HANDLES] = {};
  uint64_t archive_length = 0;
};
Library lib;

[[noreturn]] void fail(const char* message) {
  lib.services.report(message);
  // Keeps the [[noreturn]] promise even if an installed reporter comes back.
  std::abort();  // the reporter does not return
}

[[noreturn]] void failf(const char* format, const char* arg) {
  // Static, so the text outlives this call if the reporter unwinds with the pointer; longer
  // messages are cut to 159 characters.
  static char message[160];
  std::snprintf(message, sizeof message, format, arg);
  fail(message);
}

void append_entry(const char* name, uint32_t length, uint64_t start, bool member) {
  FileEntry* e = static_cast<FileEntry*>(lib.services.alloc(sizeof(FileEntry)));
  // The allocator need not clear its blocks, and the null next set here is what ends the list.
  std::memset(e, 0, sizeof *e);
  std::snprintf(e->name, sizeof e->name, "%s", name);
  e->length = length;
  e->start = start;
  e->member = member;
  *lib.files_tail = e;
  lib.files_tail = &e->next;
}

// Lists the members of an archive, ending the program at the first check that fails. Entries are
// appended as they are read, so the list keeps directory order.
void read_fib_directory(FILE* f, const char* path) {
  std::printf("NAME     : %s\n", path);
  uint64_t length = disk_length(f);
  uint8_t raw[IGL1_TRAILER_SIZE] = {};
  if (length >= IGL1_TRAILER_SIZE && !disk_read_at(f, length - IGL1_TRAILER_SIZE, raw, sizeof raw))
    fail("Invalid FIB file!");
  Igl1Trailer t{};
  FibDirResult r = igl1_check_trailer(raw, length, &t);
  if (r == FIBDIR_INVALID) fail("Invalid FIB file!");
  std::printf("FIB TYPE : IGL1\n");
  uint8_t count_raw[4];
  if (r != FIBDIR_OK || !disk_read_at(f, t.dir_position, count_raw, 4)) fail("Corrupt FIB file!");
  uint32_t count = fib_u32(count_raw);
  std::printf("FILES    : %d\n", int(count));
  if (igl1_check_count(t, count) != FIBDIR_OK) fail("Corrupt FIB file!");
  // There is no seek in the loop: it relies on the count's read leaving the stream at the first
  // entry, with the others following back to back.
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[IGL1_ENTRY_SIZE];
    Igl1Entry e{};
    if (std::fread(entry, 1, sizeof entry, f) != sizeof entry ||
        igl1_decode_entry(entry, t, length, &e) != FIBDIR_OK)
      fail("Corrupt FIB file!");
    append_entry(e.name, e.length, e.start, true);
  }
  // file_seek measures from the archive's end with this value, so the archive must keep its size
  // while the library is in use.
  lib.archive_length = length;
}

// Matches anywhere in the text, not just at the end: "old.fb2.txt" contains ".FB2" too.
bool contains_nocase(const char* text, const char* part) {
  size_t n = std::strlen(part);
  for (; *text; ++text)
    if (strncasecmp(text, part, n) == 0) return true;
  return false;
}

// Shared entry check of the handle calls. The range test must precede the array access, and the
// caller passes the messages so that each names its own function.
FileHandle& checked(int handle, const char* not_initialised, const char* out_of_range,
                    const char* not_open) {
  if (!lib.initialised) fail(not_initialised);
  if (handle < 0 || handle >= FILE_HANDLES) fail(out_of_range);
  FileHandle& h = lib.handles[handle];
  if (!h.entry) fail(not_open);
  return h;
}

}  // namespace

// Call this while no blocks are held: entries and loaded data are given back through whichever
// release is installed at that time.
void set_services(const Services& services) { lib.services = services; }

void init_filelib() {
  std::printf("files systems..\n");
  // The archive is optional; without it the list holds plain files only.
  FILE* f = std::fopen(ARCHIVE_NAME, "rb");
  if (!f) {
    std::printf("Can't find %s, using ./%s directory\n", ARCHIVE_NAME, DATA_DIR);
  } else {
    std::printf("\n");
    read_fib_directory(f, ARCHIVE_NAME);
    std::fclose(f);
  }
  for (const std::string& name : pc_find_files(DATA_DIR, "*.*")) {
    // Further archives are neither read nor listed; names too long for the list are not listed.
    if (contains_nocase(name.c_str(), ".FB2") || name.size() > size_t(FILE_NAME_SIZE)) continue;
    char path[PATH_SIZE];
    std::snprintf(path, sizeof path, "%s%s", DATA_DIR, name.c_str());
    FILE* p = std::fopen(path, "rb");
    if (!p) {
      std::printf("DOS Error opening %s\n", path);
      // A file that can't be opened is left out of the list, and start-up goes on.
      continue;
    }
    append_entry(name.c_str(), uint32_t(disk_length(p)), 0, false);
    std::fclose(p);
  }
  for (FileHandle& h : lib.handles) h = {};
  lib.initialised = true;
}

void reset_filelib() {
  if (!lib.initialised) fail("reset_filelib: Filelib not initialized");
  for (FileEntry* e = lib.files; e;) {
    // Read before the release, because the link lies inside the block being given back.
    FileEntry* next = e->next;
    lib.services.release(e);
    e = next;
  }
  lib.files = nullptr;
  // The tail pointed into a released entry; the next append would write there if it were not
  // reset.
  lib.files_tail = &lib.files;
  lib.initialised = false;
}

int file_open(const char* name) {
  if (!lib.initialised) fail("file_open: Filelib not initialized");
  // The first match wins, ignoring case. Members are listed before plain files, so a member hides
  // a plain file of the same name.
  FileEntry* e = lib.files;
  while (e && strcasecmp(e->name, name) != 0) e = e->next;
  if (!e) failf("file_open: File missing \"%s\"", name);
  int slot = 0;
  while (slot < FILE_HANDLES && lib.handles[slot].entry) ++slot;
  if (slot == FILE_HANDLES) fail("file_open: Too many files");
  char path[PATH_SIZE];
  if (e->member)
    std::snprintf(path, sizeof path, "%s", ARCHIVE_NAME);
  else
    std::snprintf(path, sizeof path, "%s%s", DATA_DIR, e->name);
  // Each open has its own stream, so two handles on the same archive keep separate positions.
  FILE* f = std::fopen(path, "rb");
  if (!f) fail("file_open: DOS file error");
  std::fseek(f, long(e->start), SEEK_SET);
  lib.handles[slot] = {.entry = e, .platform = f, .position = 0};
  return slot;
}

int file_read(int handle, void* destination, int count) {
  FileHandle& h = checked(handle, "file_read: Filelib not initialized",
                          "file_read: File handle out of range", "file_read: File not open");
  if (count <= 0) return 0;
  if (h.entry->member) {
    // Stops the read at the member's end, as the stream itself would run on into the bytes after
    // it. With length 100, position 90 and count 50, 10 bytes are read; the next call returns 0.
    uint32_t left = h.entry->length - h.position;
    size_t n = uint32_t(count) > left ? left : uint32_t(count);
    size_t got = std::fread(destination, 1, n, h.platform);
    if (got < n && std::ferror(h.platform)) fail("file_read: FIB DOS read error");
    // The directory promised these bytes, so a short read is an error here, whereas for a plain
    // file it is just the end.
    if (got < n) fail("file_read: FIB read error, didn't read expected count");
    h.position += uint32_t(n);
    return int(n);
  }
  size_t n = std::fread(destination, 1, size_t(count), h.platform);
  if (n < size_t(count) && std::ferror(h.platform)) fail("file_read: DOS read error");
  return int(n);
}

int file_seek(int handle, int32_t offset, int origin) {
  FileHandle& h = checked(handle, "file_seek: Filelib not initialized",
                          "file_seek: File handle out of range", "file_seek: File not open");
  if (h.entry->member) {
    // Any origin other than 1 or 2 counts from the start. The 64-bit sum keeps a large offset from
    // wrapping past the range test; a target equal to the length is allowed.
    int64_t base = origin == 1 ? h.position : origin == 2 ? h.entry->length : 0;
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(h.entry->length))
      fail("file_seek: seeking to beyond eof in a FIB-FILE");
    // The member's position counted from the end of the file, plus the target.
    int64_t from_end = int64_t(h.entry->start) - int64_t(lib.archive_length) + target;
    // With an archive of 1000 bytes, a member at 200 and target 50, from_end is -750, which is
    // byte 250.
    if (std::fseek(h.platform, long(from_end), SEEK_END) != 0) fail("file_read: FIB DOS read error");
    h.position = uint32_t(target);
    return int(target);
  }
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  // Unlike a member's bad seek, a failure here is returned to the caller as -1.
  if (std::fseek(h.platform, offset, whence) != 0) return -1;
  return int(std::ftell(h.platform));
}

int file_filelength(int handle) {
  FileHandle& h = checked(handle, "file_filelength: Filelib not initialized",
                          "file_filelength: File handle out of range",
                          "file_filelength: File not open");
  // For a plain file this is the size found by init_filelib, not a fresh measurement.
  return int(h.entry->length);
}

int file_close(int handle) {
  FileHandle& h = checked(handle, "file_close: Filelib not initialized",
                          "file_close: File handle out of range", "file_close: File not open");
  std::fclose(h.platform);
  h = {};
  return 1;
}

int32_t file_read_int32(int handle) {
  uint8_t raw[4];
  // file_read returns fewer bytes at the end of a file, so 3 remaining bytes end the program here.
  if (file_read(handle, raw, 4) != 4) fail("file_read: FIB read error, didn't read expected count");
  return fib_s32(raw);
}

void load_all_data(LoadItem* table) {
  if (!lib.initialised) fail("load_all_data: Filelib not initialized");
  int errors = 0;
  for (LoadItem* item = table; item->name[0]; ++item) {
    char name[LOAD_ITEM_NAME_SIZE + 1];
    std::snprintf(name, sizeof name, "%.*s", LOAD_ITEM_NAME_SIZE, item->name);
    int handle = file_open(name);
    int length = file_filelength(handle);
    uint8_t* block = static_cast<uint8_t*>(lib.services.alloc(uint32_t(length)));
    // An empty file also reads 0 bytes and so counts as an error. The loop carries on, so every
    // such file is named before the program ends.
    if (file_read(handle, block, length) == 0) {
      std::printf("Error loading file %s\n", name);
      ++errors;
      file_close(handle);
      continue;
    }
    if (item->length) *item->length = length;
    if (item->data) *item->data = block;
    if (item->end) *item->end = block + length;
    item->flags |= LOAD_ITEM_LOADED;
    file_close(handle);
  }
  if (errors) fail("load_all_data: File errors!");
}

// Must run before reset_filelib, after which it does nothing. Blocks are found through the
// caller's data pointers, which must still hold the loaded addresses; clearing the flag keeps a
// second call from releasing them again.
void free_all_data(LoadItem* table) {
  if (!lib.initialised) return;
  for (LoadItem* item = table; item->name[0]; ++item) {
    if ((item->flags & LOAD_ITEM_LOADED) && item->data) lib.services.release(*item->data);
    item->flags &= ~LOAD_ITEM_LOADED;
  }
}

bool initialised() { return lib.initialised; }

}  // namespace igl1

// The extern declaration in the header gives this const table external linkage; otherwise it would
// be private to this source.
const FileOps igl1_file_ops = {.open = igl1::file_open, .read = igl1::file_read,
                               .seek = igl1::file_seek, .filelength = igl1::file_filelength,
                               .close = igl1::file_close};
