// The address space in which the window road must run whole: the memory-limit rows at or above it
// demand a whole flash (or an open window), so that a program that grew past it cannot pass them by
// failing its start-up with a stated reason.
#pragma once

#include <sys/resource.h>

namespace apptest
{

// `ulimit -v` in MB. Measured on the plain build (Debian's SDL2, X11, cairo and fontconfig, Xvfb,
// LC_ALL=C.UTF-8): the window road with -START_UPDATE_AUTOMATICALLY, the simulated controller and a
// 1 MiB image, as WindowMemoryLimits runs it, swept in 128 KiB steps from 40 to 44 MB three times and
// in 1 MB steps up to 70 MB: every limit from 41.1 MB (42112 KiB) up flashed whole, 41.0 MB ran out
// half-way through the run. About 11 MB above that is left for other machines' libraries and fonts;
// the sanitizer builds reserve far more and skip these rows.
constexpr rlim_t RoomToRunMegabytes = 52;

} // namespace apptest
