// The closing scroll: the act's last text rising line by line on black.
#pragma once

// selectMode13h (the adapter's default palette: colour 15 white), then every closing line.
void closingScroll();
// One line: eight frames, each the overlay scrolled up a row, the line drawn at its new place,
// a retrace wait, the overlay shown and 30 ms.
void scrollTextLine(const char* text);
