// Lit, dithered solids for the generated pictures: balls and round tubes shaded into a ramp.
#pragma once
#include "tools/kivdata/kd_canvas.h"

// A palette range the shading steps through, darkest first.
struct KdRange {
  int first, count;
};

// Light intensity 0..4095 of a surface normal (nx, ny, nz in -4096..4096, y down) under the
// pictures' one light from the upper left, with a little ambient light and a highlight.
int kdLight(int nx, int ny, int nz);
// A shaded ellipse (a ball seen from the front).
void kdBall(KdCanvas& c, int cx, int cy, int rx, int ry, KdRange ramp);
// A shaded round tube from (x0,y0) to (x1,y1) with round ends, radius r.
void kdTube(KdCanvas& c, int x0, int y0, int x1, int y1, int r, KdRange ramp);
// Vertical gradient over [y0,y1) into the ramp, dithered.
void kdGradient(KdCanvas& c, int x0, int y0, int x1, int y1, KdRange ramp, int from, int to);
