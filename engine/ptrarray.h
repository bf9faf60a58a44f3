// Growing and shrinking arrays of pointers (track and key lists of the keyframe code and editor).
#pragma once
#include <cstdint>

// New array of count + extra pointers holding the first count entries of the old one (which may
// be null and is freed). New slots are null.
void** resizePtrArray(void** array, int32_t count, int32_t extra);
// New array of count + n pointers with n null slots at index; the old array is freed.
void** insertPtrElement(void** array, int32_t count, int32_t index, int32_t n);
// New array of count - 1 pointers without entry index, or null when count < 2; the old one is freed.
void** deletePtrElement(void** array, int32_t count, int32_t index);
