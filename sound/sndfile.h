// Checks on song and sample files before libmikmod reads them: size, UNI header, WAV layout.
#pragma once
#include <vector>

struct MODULE;

// Largest song or sample file the layer reads.
inline constexpr long SNDFILE_MAX_BYTES = 32L << 20;

// Reads a whole file; false when it cannot be opened or read, or is larger than the limit.
bool sndfile_read(const char* path, std::vector<char>* data);
// A UNI file whose header would make libmikmod's loader write or read out of bounds
// (channels outside 1..64, an order naming a missing pattern, an envelope of more points
// than an instrument holds) or whose parts do not all lie inside the file (so that its
// counts cannot make the loader allocate far more than the file holds): the reason, else
// null. Other formats pass; their loaders check themselves.
const char* sndfile_check_module(const std::vector<char>& data);
// After loading: the order list must name existing patterns; an entry that does not (an
// end marker, damage) ends the song there. Null when the song is playable, else the reason.
const char* sndfile_check_loaded(MODULE* module);
// A mono PCM RIFF WAVE (8-bit unsigned or 16-bit signed) with its chunks inside the file:
// null, and `clean` holds the same sound as a minimal WAV for libmikmod; else the reason
// ("Not a WAV file", "Only mono WAV's are supported", ...).
const char* sndfile_check_wav(const std::vector<char>& data, std::vector<char>* clean);
