// The words of act two's ending: the landscape credits' lines, the credits world's lines and
// the closing scroll's lines.
#pragma once

inline constexpr int LANDSCAPE_CREDIT_LINES = 62;
inline constexpr int CREDITS_WORLD_LINES = 66;
inline constexpr int CLOSING_LINES = 264;

// Widest lines, in 8-pixel characters: the credits world's lines are also written into the
// 256-wide light map, the landscape's and the closing lines only across the 320-wide screen.
inline constexpr int LANDSCAPE_CREDIT_LINE_MAX = 40;
inline constexpr int CREDITS_WORLD_LINE_MAX = 32;
inline constexpr int CLOSING_LINE_MAX = 40;

// The credits of act one that rise over the turning landscape, one `creditLine` each: ten
// groups, each an empty line, the name of an act-one effect and one to three lines that begin
// "Code:", "Art:", "Music:" or "Code, Art, Music:" (1, 3, 2, 3, 2, 3, 3, 3, 3, 3 of them), then
// one empty line and 15 more that scroll the last group away.
extern const char* const landscapeCreditLines[LANDSCAPE_CREDIT_LINES];

// The credits of act two that scroll over the looping animation, one `worldCreditLine` each:
// the heading block, the "Credits" heading, the title screen's and the four movies'
// sections, then 16 empty lines that scroll the last ones away. "" is an empty line.
extern const char* const creditsWorldLines[CREDITS_WORLD_LINES];

// The closing text, one `scrollTextLine` each, in eight blocks of 5, 10, 12, 7, 59, 100, 33
// and 38 lines: title, the party paragraph, credits, the making-of note, special thanks,
// greetings, statistics, and the farewell with the empty lines that scroll it away.
extern const char* const closingLines[CLOSING_LINES];
