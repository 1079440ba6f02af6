#pragma once

// Whether the system runs 64-bit programs. OXBRIM_SYSTEM_BITS ("32" or "64") forces the answer,
// so that both choices can be tried on one machine. 0 or an errno value (EINVAL: a forced value
// that is neither).
int Is64BitSystem(bool& is64);
