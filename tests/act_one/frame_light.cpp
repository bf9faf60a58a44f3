// Reads the act's shown frames as raw 320x200 RGB24 from standard input (what the recorder's
// video pipe writes) and prints one line per frame: its brightest colour component, 0 when
// the whole frame is black. A last, incomplete frame is left out.
#include <algorithm>
#include <cstdio>
#include <vector>

int main() {
  std::vector<unsigned char> frame(320 * 200 * 3);
  while (std::fread(frame.data(), 1, frame.size(), stdin) == frame.size())
    std::printf("%d\n", *std::max_element(frame.begin(), frame.end()));
  return 0;
}
