// The file library of act one: archives (FIB2) and plain files behind small integer handles.
#pragma once
#include <cstdint>

inline constexpr int FILE_HANDLES = 200;
inline constexpr int FILE_NAME_SIZE = 64;        // longest name in the file list
inline constexpr int FIB_ARCHIVE_NAME_SIZE = 31;  // archive names are cut to this for messages
inline constexpr uint32_t FIB_MEMORY_THRESHOLD = 2048000;  // bytes of resident archives (1F4000h)
inline constexpr int LOAD_ITEM_NAME_SIZE = 28;

// Prefix under which plain files live: "./" in act one, set at boot.
extern char data_path[64];

// One record of a preload table (static data in the calling modules); an empty name ends it.
struct LoadItem {
  char name[LOAD_ITEM_NAME_SIZE];  // terminated
  uint8_t** data;                  // receives the loaded block, or null
  uint8_t** end;                   // receives the address just past the block, or null
  int* length;                     // receives the length, or null
  int flags;                       // bit 0 set while loaded
};
inline constexpr int LOAD_ITEM_LOADED = 1;

// Start-up: reads the default archive fib_name and lists data_path. Logging starts here.
void init_filelib();
// Shutdown: frees the lists and resident archives, closes the debug log. Open handles stay.
void reset_filelib();

// Handles 0..199. Every failure ends the program through sys_error.
int file_open(const char* name);
int file_read(int handle, void* destination, int count);     // bytes read; 0 at a member's end
int file_seek(int handle, int32_t offset, int origin);       // 0 start, 1 current, 2 end
int file_filelength(int handle);
int file_close(int handle);                                   // 1
// Adds a plain file written after start-up (object and animation writers call it).
void file_register(const char* name);

// Loads every file of the table whole into a new block; frees them again.
void load_all_data(LoadItem* table);
void free_all_data(LoadItem* table);

// Read-outs for tests and tools (not part of the act's flow).
bool filelib_initialised();
int filelib_archive_count();
uint32_t filelib_resident_total();
bool filelib_archive_resident(int index);

// The handle operations as a table, for code that serves both file libraries (act two has the
// older one, files/igl1lib.h). Set by field name.
struct FileOps {
  int (*open)(const char* name);
  int (*read)(int handle, void* destination, int count);
  int (*seek)(int handle, int32_t offset, int origin);
  int (*filelength)(int handle);
  int (*close)(int handle);
};
extern const FileOps fib2_file_ops;
