// Editor file names: upper case with the extension they are saved under.
#pragma once
#include <cstddef>

// `name` in upper case, split into drive ("C:"), directory (up to the last "/" or "\"), base and
// extension (from the last "." of the file part), with the extension replaced by `extension`
// (".ZAN", ".ZOB") and the parts joined again into `out` (`size` bytes). False, with `out`
// empty, for a name without a base ("" or ".ZAN") or a result that does not fit.
bool kfEditGiveExtension(char* out, size_t size, const char* name, const char* extension);
