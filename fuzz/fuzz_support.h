// Shared by the fuzz targets: codec ends that unwind instead of ending the process.
#pragma once
#include "files/codec.h"

struct CodecEnded {
  int status;
};

// A damaged stream is an expected outcome for fuzz input; it must not end the run.
inline void fuzz_codec_abort(int status, const char*) { throw CodecEnded{status}; }

inline void fuzz_install_codec_abort() { codec_abort = fuzz_codec_abort; }
