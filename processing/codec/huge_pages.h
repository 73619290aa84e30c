#pragma once

#include <cstddef>

// Asks the system to back the whole 2 MB pages inside [data, data + size)
// with huge pages, before they are first written. Filling tens of megabytes
// 4 KB page by page costs a fault each, which on a virtual machine takes as
// long as inflating the data. Only advice: where the system does not follow
// it (another system, huge pages turned off) nothing changes.
void advise_huge_pages(void* data, size_t size);

// A block for a whole picture or file, freed with std::free, aligned to and
// advised into huge pages when it is large enough to hold a few.
void* allocate_huge(size_t size);

// Gives the whole pages inside [data, data + size) back to the system: their
// contents are gone, and reading them gives zeros. For memory that is never
// read again but stays allocated (the rows of a picture already used, the
// bytes of a file already inflated). Does nothing where the system offers no
// such call.
void give_back_pages(void* data, size_t size);
