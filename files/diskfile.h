// Small helpers over host files shared by both file libraries: length and positioned reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The file's length in bytes (0 when it cannot be told); the read position is kept.
uint64_t disk_length(FILE* f);
// Reads exactly `size` bytes at `position`; false on a short read or a failed seek.
bool disk_read_at(FILE* f, uint64_t position, void* into, size_t size);
