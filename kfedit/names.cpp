// Editor file names: upper case, the extension replaced, in a buffer sized for the result.
#include "kfedit/names.h"

#include <cstring>
#include <string>

namespace {

// Builds upper-case file names with a new extension by cutting a raised copy at the last dot of
// its file part and joining the extension on.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool kfEditGiveExtension(char* out, size_t size, const char* name, const char* extension) {
  if (size > 0) out[0] = 0;
  std::string text(name);
  for (char& c : text) c = upper(c);
  const size_t drive = text.size() >= 2 && text[1] == ':' ? 2 : 0;
  const size_t slash = text.find_last_of("/\\");
  const size_t file = slash == std::string::npos || slash < drive ? drive : slash + 1;
  const size_t dot = text.rfind('.');
  // A dot before the file part belongs to a directory: in "A.B\WALK" it stands at 1 and the file
  // starts at 4, so nothing is cut.
  const size_t base_end = dot == std::string::npos || dot < file ? text.size() : dot;
  if (base_end == file) return false;
  std::string joined = text.substr(0, base_end);
  if (extension[0] && extension[0] != '.') joined += '.';
  for (const char* e = extension; *e; e++) joined += upper(*e);
  if (joined.size() + 1 > size) return false;
  std::memcpy(out, joined.c_str(), joined.size() + 1);
  return true;
}
