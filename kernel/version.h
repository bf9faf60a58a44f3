// The kernel banner, printed at boot and at the end of the shutdown.
#pragma once

extern const char kernel_banner[];
