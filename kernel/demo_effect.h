// A small built-in effect (moving palette rings) that stands in for the act while it is written.
#pragma once

// Runs about four seconds of the effect through run_effect at 30 updates a second.
void demo_effect();
