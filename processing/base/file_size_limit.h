#pragma once

// Under a file size limit (`ulimit -f`), a write past it raises SIGXFSZ,
// whose default action ends the process without a word. Ignored, the write
// fails with EFBIG instead and is reported as any other failed write. Call
// once at the start of a program; it does nothing where there is no such
// signal.
void report_writes_past_the_file_size_limit();
