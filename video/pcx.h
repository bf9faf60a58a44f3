// PCX pictures: 256-colour, one plane, run-length encoded, the palette in the last 768 bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "files/filelib.h"

// Decodes `name` (read whole through `ops`) into `count` pixels and a 768-byte palette of
// 6-bit components. The palette is written first, so `palette` may be `pixels` itself when
// the caller wants none. Decoding never writes past `count` (a run that would is cut) and
// never reads into the palette marker (pixels it cannot fill stay 0). A file shorter than a
// header and a palette is a clear error through the file library's reporter.
void readPcx(const char* name, uint8_t* pixels, uint8_t* palette, uint32_t count,
             const FileOps& ops);

// The same decoding from bytes already in memory; false (nothing written) when `file` is
// shorter than 897 bytes.
bool decodePcx(const uint8_t* file, uint32_t length, uint8_t* pixels, uint8_t* palette,
               uint32_t count);

// A version-5 PCX file of `width` x `height` 8-bit pixels (bytes per line = width, runs end
// at line ends, values of 192 and more always written as runs) and `palette` (768 bytes of
// 6-bit components, written scaled to 0..255 after the 0Ch marker). For the data tools.
std::vector<uint8_t> encodePcx(const uint8_t* pixels, int width, int height,
                               const uint8_t* palette);
