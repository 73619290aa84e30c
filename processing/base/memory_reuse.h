#pragma once

// Asks the C library to keep freed blocks of up to 32 MB for reuse rather
// than hand them back to the system at once. Each cell's buffers (its pixels,
// the resampler's rows, the PNG's filtered and packed bytes) are the same
// sizes from cell to cell; returned and mapped anew, their pages are faulted
// in again for every cell, which on a virtual machine costs more than the
// work done on them. Call once at the start of a program; it does nothing
// where the C library offers no such setting.
void keep_freed_memory_for_reuse();
