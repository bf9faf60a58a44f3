// The file library of act one: the file list, FIB2 archives held in memory, and 200 handles.
#include "files/filelib.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "files/codec.h"
#include "files/diskfile.h"
#include "files/fibdir.h"
#include "kernel/settings.h"
#include "kernel/syserror.h"
#include "kernel/sysmem.h"
#include "platform/pc_dos.h"

// Lets a game open files by name whether they lie on the disk or packed in a FIB2 archive.
// init_filelib must run first: it builds one list of names, from the archive directories and from
// the data directory. file_open looks a name up there and fills a handle; for a member it first
// has load_fib decode the whole archive into memory, so reading is a copy from that block, while a
// plain file keeps its own host stream. Archive blocks share one memory budget, and load_fib drops
// resident ones to make room. Errors mostly end in sys_error rather than a return code.
static const char rcsid[] = "$Id: FILELIB.C 1.31 1996/05/21 22:14:07 zorvath Exp $";
static const char source[] = "filelib.c";

// Names are appended to this directly, so it has to end with a separator.
char data_path[64] = "./";

namespace {

constexpr int PATH_SIZE = 64 + 256;

struct FibArchive {
  char name[FIB_ARCHIVE_NAME_SIZE + 1];  // for messages
  char path[PATH_SIZE];                  // the whole path, for opening it again
  uint32_t unpacked;
  uint64_t dir_position;
  uint32_t count;
  // Null while the archive is not resident; the record itself stays in the list, so a dropped
  // archive can be decoded again from path.
  uint8_t* data;
  // Raised by load_fib on each open of a member and not lowered by file_close: it measures how
  // much the archive has been used, not how many handles are open.
  int use_count;
  int codec;
  FibArchive* next;
};

struct FileEntry {
  char name[FILE_NAME_SIZE + 1];
  // The plain file's name on the disk: a registered name is listed in capitals, but the host's
  // file names are case-sensitive, so it is opened by the name it was written under.
  char disk_name[FILE_NAME_SIZE + 1];
  uint32_t length;
  // Start of the member inside the archive's decoded bytes, not inside the file on the disk; 0 for
  // a plain file.
  uint32_t offset;
  FibArchive* archive;
  FileEntry* next;
};

struct FileHandle {
  FileEntry* entry;
  FibArchive* archive;
  FILE* platform;
  // Used for archive members only; for a plain file the host stream keeps the position.
  uint32_t position;
};

// Each tail points at the link that the next append fills: the list head while the list is empty,
// then the last record's next. The defaults point into the object itself, so a copy of it would
// append to the original's lists.
struct Library {
  bool initialised = false;
  FibArchive* archives = nullptr;
  FibArchive** archives_tail = &archives;
  FileEntry* files = nullptr;
  FileEntry** files_tail = &files;
  FileHandle handles[FILE_HANDLES] = {};
  uint32_t resident_total = 0;
};
Library lib;

[[noreturn]] void fail(const char* message, int line) { sys_error(message, rcsid, source, line); }

[[noreturn]] void failf(const char* format, const char* arg, int line) {
  static char message[160];
  std::snprintf(message, sizeof message, format, arg);
  fail(message, line);
}

// Appends at the tail, so the list keeps the order of discovery. find_entry takes the first match,
// which makes an earlier entry hide a later one of the same name. Names longer than the field are
// cut by snprintf.
void append_entry(const char* name, uint32_t length, uint32_t offset, FibArchive* archive, int line,
                  const char* disk_name = nullptr) {
  FileEntry* e = static_cast<FileEntry*>(memAlloc(sizeof(FileEntry), rcsid, source, line));
  std::memset(e, 0, sizeof *e);
  std::snprintf(e->name, sizeof e->name, "%s", name);
  std::snprintf(e->disk_name, sizeof e->disk_name, "%s", disk_name ? disk_name : name);
  e->length = length;
  e->offset = offset;
  e->archive = archive;
  *lib.files_tail = e;
  lib.files_tail = &e->next;
}

void read_fib_directory(FILE* f, const char* path) {
  std::printf("FIB : %s, ", path);
  uint64_t length = disk_length(f);
  uint8_t raw[FIB2_TRAILER_SIZE] = {};
  // A file too short for a trailer leaves raw zeroed, and fib2_check_trailer then rejects it by
  // its length before looking at the bytes.
  if (length >= FIB2_TRAILER_SIZE && !disk_read_at(f, length - FIB2_TRAILER_SIZE, raw, sizeof raw))
    fail("Invalid FIB file!", 365);
  Fib2Trailer t{};
  FibDirResult r = fib2_check_trailer(raw, length, &t);
  if (r == FIBDIR_OLD_FIB1) fail("Old FIB1 format!", 363);
  if (r == FIBDIR_OLD_IGL1) fail("Old IGL1 format!", 364);
  if (r == FIBDIR_INVALID) fail("Invalid FIB file!", 365);
  if (r == FIBDIR_BAD_CODEC) fail("Unsupported CODEC!", 377);
  // A corrupt result is held back until the count is read: by then the codec index and unpacked
  // size are already filled in, so both can be printed first. The bad codec case had to stop
  // earlier, since its index is negative.
  std::printf("%s, ", codec_table[t.codec].name);
  std::printf("%dk in ", int(t.unpacked / 1024));
  uint8_t count_raw[4];
  if (r == FIBDIR_CORRUPT || !disk_read_at(f, t.dir_position, count_raw, 4)) fail("Corrupt FIB file!", 456);
  uint32_t count = fib_u32(count_raw);
  std::printf("%d files\n", int(count));
  // Checked before the loop trusts the count. In a file of 1000 bytes with directory offset -164,
  // the directory is at 836 and the trailer at 984: 2 entries end at 836 + 4 + 144 = 984 and fit,
  // 3 would end at 1056 and are corrupt.
  if (fib2_check_count(t, count) != FIBDIR_OK) fail("Corrupt FIB file!", 456);

  FibArchive* a = static_cast<FibArchive*>(memAlloc(sizeof(FibArchive), rcsid, source, 394));
  std::memset(a, 0, sizeof *a);
  std::snprintf(a->name, sizeof a->name, "%s", path);
  std::snprintf(a->path, sizeof a->path, "%s", path);
  a->unpacked = t.unpacked;
  a->dir_position = t.dir_position;
  a->count = count;
  a->codec = t.codec;
  *lib.archives_tail = a;
  lib.archives_tail = &a->next;

  // The entries are read without a seek: disk_read_at left the stream just after the 4-byte count,
  // where the first entry starts. Nothing in between may move the stream.
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[FIB2_ENTRY_SIZE];
    Fib2Entry e{};
    if (std::fread(entry, 1, sizeof entry, f) != sizeof entry ||
        fib2_decode_entry(entry, t.unpacked, &e) != FIBDIR_OK)
      fail("Corrupt FIB file!", 456);
    append_entry(e.name, e.length, e.offset, a, 421);
  }
}

bool contains_nocase(const char* text, const char* part) {
  size_t n = std::strlen(part);
  for (; *text; ++text)
    if (strncasecmp(text, part, n) == 0) return true;
  return false;
}

// The decode context of load_fib: the stream operations write into the archive's block.
struct DecodeContext {
  FILE* stream;
  uint8_t* data;
  uint32_t size;
  uint32_t written;
  // One byte read ahead by fib_at_end and not yet consumed, or -1 when there is none.
  int held;
  bool stop_when_full;
};
DecodeContext dc;

// The end of a stream shows only when a read fails, so this reads one byte ahead and keeps it for
// fib_read_byte. Asking twice in a row does not lose a byte. With stop_when_full the end comes
// once the block is full, because the directory and trailer still follow in the file and must not
// be copied.
int fib_at_end() {
  if (dc.stop_when_full && dc.written >= dc.size) return 1;
  if (dc.held >= 0) return 0;
  dc.held = std::fgetc(dc.stream);
  return dc.held < 0;
}
int fib_read_byte() {
  if (dc.held >= 0) {
    int b = dc.held;
    dc.held = -1;
    return b;
  }
  // The end of the stream reads as 0 here, so a codec has to ask fib_at_end to tell it from a real
  // zero byte.
  int b = std::fgetc(dc.stream);
  return b < 0 ? 0 : b;
}
void fib_write_byte(int b) {
  if (dc.written >= dc.size) fail("CODEC tried to write too many bytes.", 1002);
  dc.data[dc.written++] = uint8_t(b);
}
// The same as fib_write_byte for each byte: what fits goes in, then the overflow is reported.
void fib_write_block(const uint8_t* bytes, size_t count) {
  // Cannot wrap below zero: both write functions stop at size, so written never passes it.
  size_t room = dc.size - dc.written;
  size_t n = count < room ? count : room;
  std::memcpy(dc.data + dc.written, bytes, n);
  dc.written += uint32_t(n);
  if (n < count) fail("CODEC tried to write too many bytes.", 1002);
}
void fib_rewind() {
  std::rewind(dc.stream);
  dc.held = -1;
}

// Makes the archive resident. The use count rises even when the data is already there, since the
// choice of which archive to drop depends on it.
void load_fib(FibArchive* a) {
  ++a->use_count;
  if (a->data) return;
  if (a->unpacked > FIB_MEMORY_THRESHOLD)
    failf("FIB '%s' is larger than FIB memory theshold", a->name, 1029);
  // Drops resident archives, least used first, until the new one fits; on a tie the earlier in the
  // list goes. With use counts 3, 1 and 1, the second is dropped first. The archive being loaded
  // has no data yet, so it cannot be chosen.
  while (lib.resident_total + a->unpacked > FIB_MEMORY_THRESHOLD) {
    FibArchive* lose = nullptr;
    for (FibArchive* r = lib.archives; r; r = r->next)
      if (r->data && (!lose || r->use_count < lose->use_count)) lose = r;
    if (!lose) failf("FIB '%s' : can't calculate which fib to lose", a->name, 1057);
    memFree(lose->data, rcsid, source, 1060);
    lose->data = nullptr;
    lib.resident_total -= lose->unpacked;
    debug_printf("Removing FIB %s from memory\n", lose->name);
  }
  debug_printf("Loading FIB %s into memory (%s)\n", a->name, codec_table[a->codec].name);
  // An archive of empty members still gets a block, so that it counts as resident.
  uint32_t block = a->unpacked ? a->unpacked : 1;
  a->data = static_cast<uint8_t*>(memAlloc(block, rcsid, source, 1070));
  // The limit is the unpacked size, not the block size: for an empty archive the one spare byte is
  // not open to the codec.
  dc = {.stream = nullptr, .data = a->data, .size = a->unpacked, .written = 0, .held = -1,
        .stop_when_full = a->codec == 0};
  dc.stream = std::fopen(a->path, "rb");
  if (!dc.stream) failf("Error opening FIB '%s' for decoding", a->name, 1084);
  // The copy codec's at_end depends on what was written, so it keeps writing byte by byte.
  codec_io = {.at_end = fib_at_end, .read_byte = fib_read_byte, .write_byte = fib_write_byte,
              .rewind = fib_rewind, .write_block = dc.stop_when_full ? nullptr : fib_write_block,
              .read_block = nullptr};
  codec_table[a->codec].decode();
  std::fclose(dc.stream);
  // Bytes the stream did not fill are given a defined value.
  std::memset(a->data + dc.written, 0, block - dc.written);
  // Adds the unpacked size, the same amount that dropping the archive subtracts, so the total
  // stays in step; the spare byte of an empty archive is not counted.
  lib.resident_total += a->unpacked;
}

// Common entry check of the handle functions. The line reported is derived from the caller's:
// file_read passes 829, so a handle out of range reports 831 and one that is not open 832.
FileHandle& checked(int handle, const char* not_initialised, const char* out_of_range,
                    const char* not_open, int line) {
  if (!lib.initialised) fail(not_initialised, line);
  if (handle < 0 || handle >= FILE_HANDLES) fail(out_of_range, line + 2);
  FileHandle& h = lib.handles[handle];
  if (!h.entry && !h.platform) fail(not_open, line + 3);
  return h;
}

FileEntry* find_entry(const char* name) {
  for (FileEntry* e = lib.files; e; e = e->next)
    if (strcasecmp(e->name, name) == 0) return e;
  return nullptr;
}

}  // namespace

void init_filelib() {
  std::printf("files systems..\n");
  FILE* f = std::fopen(fib_name, "rb");
  if (!f) {
    std::printf("Can't find %s, using ./%s directory\n", fib_name, data_path);
  } else {
    read_fib_directory(f, fib_name);
    std::fclose(f);
  }
  // The main archive was read before this scan, so its members come first in the list and hide
  // plain files of the same name.
  for (const std::string& name : pc_find_files(data_path, "*.*")) {
    char path[PATH_SIZE];
    std::snprintf(path, sizeof path, "%s%s", data_path, name.c_str());
    FILE* p = std::fopen(path, "rb");
    if (!p) {
      std::printf("DOS Error opening %s\n", path);
      continue;
    }
    // The main archive is kept from being read a second time; if it lies in the data directory it
    // is listed as a plain file instead.
    if (contains_nocase(name.c_str(), ".FIB") && strcasecmp(name.c_str(), fib_name) != 0)
      read_fib_directory(p, path);
    else if (name.size() <= size_t(FILE_NAME_SIZE))  // longer names cannot be listed
      append_entry(name.c_str(), uint32_t(disk_length(p)), 0, nullptr, 234);
    std::fclose(p);
  }
  for (FileHandle& h : lib.handles) h = {};
  lib.initialised = true;
  debug_set_library_up(true);
}

void reset_filelib() {
  if (!lib.initialised) return;
  for (FileEntry* e = lib.files; e;) {
    // Taken before the free, as the link lies inside the record being freed.
    FileEntry* next = e->next;
    memFree(e, rcsid, source, 304);
    e = next;
  }
  for (FibArchive* a = lib.archives; a;) {
    FibArchive* next = a->next;
    if (a->data) memFree(a->data, rcsid, source, 319);
    memFree(a, rcsid, source, 322);
    a = next;
  }
  lib.files = nullptr;
  // The tails still point into freed records; without this the next init_filelib would write its
  // first entry there.
  lib.files_tail = &lib.files;
  lib.archives = nullptr;
  lib.archives_tail = &lib.archives;
  lib.resident_total = 0;
  debug_set_library_up(false);
  lib.initialised = false;
}

int file_open(const char* name) {
  if (!lib.initialised) fail("file_open: Filelib not initialized", 755);
  FileEntry* e = find_entry(name);
  if (!e) failf("file_open: File missing \"%s\"", name, 770);
  // A slot is free when it has neither an entry nor a stream, the state file_close leaves behind.
  // The lowest free one is used.
  int slot = 0;
  while (slot < FILE_HANDLES && (lib.handles[slot].entry || lib.handles[slot].platform)) ++slot;
  if (slot == FILE_HANDLES) fail("file_open: Too many files", 780);
  FileHandle& h = lib.handles[slot];
  if (e->archive) {
    load_fib(e->archive);
    h = {.entry = e, .archive = e->archive, .platform = nullptr, .position = 0};
    return slot;
  }
  char path[PATH_SIZE];
  std::snprintf(path, sizeof path, "%s%s", data_path, e->disk_name);
  FILE* f = std::fopen(path, "rb");
  if (!f) fail("file_open: DOS file error", 793);
  std::fseek(f, 0, SEEK_SET);
  h = {.entry = e, .archive = nullptr, .platform = f, .position = 0};
  return slot;
}

int file_read(int handle, void* destination, int count) {
  FileHandle& h = checked(handle, "file_read: Filelib not initialized",
                          "file_read: File handle out of range", "file_read: File not open", 829);
  if (count <= 0) return 0;
  if (h.archive) {
    // Cannot wrap, because file_seek and this function keep the position at or below the length.
    // With length 100 and position 90, a request for 32 bytes gives 10, and the next one gives 0.
    uint32_t left = h.entry->length - h.position;
    uint32_t n = uint32_t(count) > left ? left : uint32_t(count);
    std::memcpy(destination, h.archive->data + h.entry->offset + h.position, n);
    h.position += n;
    return int(n);
  }
  size_t n = std::fread(destination, 1, size_t(count), h.platform);
  // A short read at the end of the file is a normal result; only a stream error is fatal.
  if (n < size_t(count) && std::ferror(h.platform)) fail("file_read: DOS read error", 863);
  return int(n);
}

int file_seek(int handle, int32_t offset, int origin) {
  FileHandle& h = checked(handle, "file_seek: Filelib not initialized",
                          "file_seek: File handle out of range", "file_seek: File not open", 876);
  if (h.archive) {
    // Origin 1 counts from the position, 2 from the end, and any other value from the start. The
    // sum is made in 64 bits so that a large offset cannot wrap past the range check. With length
    // 100, origin 2 and offset -10 give 90; a target of exactly 100 is allowed and reads nothing.
    int64_t base = origin == 1 ? h.position : origin == 2 ? h.entry->length : 0;
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(h.entry->length)) fail("file_seek: seeking to beyond eof in a FIB-FILE", 897);
    h.position = uint32_t(target);
    return int(target);
  }
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  // Unlike the archive branch, a failed seek here is returned as -1 and is not fatal.
  if (std::fseek(h.platform, offset, whence) != 0) return -1;
  return int(std::ftell(h.platform));
}

int file_filelength(int handle) {
  FileHandle& h = checked(handle, "file_filelength: Filelib not initialized",
                          "file_filelength: File handle out of range",
                          "file_filelength: File not open", 920);
  // The length from the list, taken when the file was listed or last registered; the disk is not
  // asked again.
  return int(h.entry->length);
}

int file_close(int handle) {
  FileHandle& h = checked(handle, "file_close: Filelib not initialized",
                          "file_close: File handle out of range", "file_close: File not open", 933);
  // A member has no stream of its own, and its archive stays in memory for later opens.
  if (h.platform) std::fclose(h.platform);
  h = {};
  return 1;
}

// Makes a file written while the program runs known to file_open. The file must already exist in
// the data directory, since its length is measured here.
void file_register(const char* name) {
  if (!lib.initialised) fail("file_open: Filelib not initialized", 696);
  if (FileEntry* known = find_entry(name)) {
    // A listed plain file written again is read as it was last written: its new length, and
    // the name it was written under (the host's names are case-sensitive, the list's are not).
    char path[PATH_SIZE];
    std::snprintf(path, sizeof path, "%s%s", data_path, name);
    FILE* f = known->archive || std::strlen(name) > size_t(FILE_NAME_SIZE) ? nullptr : std::fopen(path, "rb");
    // An archive member keeps its entry unchanged, and so does a listed file that cannot be
    // opened; neither is an error.
    if (!f) return;
    known->length = uint32_t(disk_length(f));
    std::snprintf(known->disk_name, sizeof known->disk_name, "%s", name);
    std::fclose(f);
    return;
  }
  if (std::strlen(name) > size_t(FILE_NAME_SIZE)) fail("file_register: File name too long", __LINE__);
  char path[PATH_SIZE];
  std::snprintf(path, sizeof path, "%s%s", data_path, name);
  FILE* f = std::fopen(path, "rb");
  if (!f) fail("Error opening file, while registering it", 715);
  char upper[FILE_NAME_SIZE + 1];
  std::snprintf(upper, sizeof upper, "%s", name);
  for (char* c = upper; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
  append_entry(upper, uint32_t(disk_length(f)), 0, nullptr, 721, name);
  std::fclose(f);
}

void load_all_data(LoadItem* table) {
  if (!lib.initialised) fail("load_all_data: Filelib not initialized", 556);
  debug_printf("Loading file list:\n");
  int errors = 0;
  // The table ends at the first item with an empty name.
  for (LoadItem* item = table; item->name[0]; ++item) {
    char name[LOAD_ITEM_NAME_SIZE + 1];
    // The precision limits the copy to the field, so a name that fills it without a terminating
    // zero is still read correctly.
    std::snprintf(name, sizeof name, "%.*s", LOAD_ITEM_NAME_SIZE, item->name);
    debug_printf("loading %s\n", name);
    int handle = file_open(name);
    int length = file_filelength(handle);
    uint8_t* block = static_cast<uint8_t*>(memAlloc(uint32_t(length), rcsid, source, 652));
    // An empty file also counts as an error, as it reads 0 bytes. Errors are counted so that the
    // whole table is tried and reported before the fatal stop; a missing name does not get this
    // far, because file_open stops at once.
    if (file_read(handle, block, length) == 0) {
      debug_printf("Error loading file %s\n", name);
      std::printf("Error loading file %s\n", name);
      ++errors;
      file_close(handle);
      continue;
    }
    if (item->length) *item->length = length;
    if (item->data) *item->data = block;
    // One past the last byte of the block.
    if (item->end) *item->end = block + length;
    item->flags |= LOAD_ITEM_LOADED;
    file_close(handle);
  }
  if (errors) fail("load_all_data: File errors!", 589);
  debug_printf("done.\n\n");
}

void free_all_data(LoadItem* table) {
  if (!lib.initialised) return;
  debug_printf("Freeing file list:\n");
  for (LoadItem* item = table; item->name[0]; ++item) {
    char name[LOAD_ITEM_NAME_SIZE + 1];
    std::snprintf(name, sizeof name, "%.*s", LOAD_ITEM_NAME_SIZE, item->name);
    if ((item->flags & LOAD_ITEM_LOADED) && item->data) {
      debug_printf("freeing %s, len %d, mem 0x%lX\n", name, item->length ? *item->length : 0,
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(*item->data)));
      memFree(*item->data, rcsid, source, 621);
    } else if (!(item->flags & LOAD_ITEM_LOADED)) {
      debug_printf("File %s was not loaded.\n", name);
    }
    // Clearing the flag is what keeps a second call from freeing the same block again.
    item->flags &= ~LOAD_ITEM_LOADED;
  }
  debug_printf("done.\n\n");
}

bool filelib_initialised() { return lib.initialised; }
int filelib_archive_count() {
  int n = 0;
  for (FibArchive* a = lib.archives; a; a = a->next) ++n;
  return n;
}
uint32_t filelib_resident_total() { return lib.resident_total; }
// The index follows list order, the main archive first if it was found; an index past the end
// gives false.
bool filelib_archive_resident(int index) {
  FibArchive* a = lib.archives;
  while (a && index-- > 0) a = a->next;
  return a && a->data;
}

const FileOps fib2_file_ops = {.open = file_open, .read = file_read, .seek = file_seek,
                               .filelength = file_filelength, .close = file_close};
