// Commits the one fault named on the command line, for the sanitizers to
// report. The volatile reads keep the compiler from proving the fault away.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile int g_index = 8;
volatile int g_big = INT_MAX;
void* volatile g_kept = nullptr;

int heap_overflow() {
    int* values = new int[8]();
    int copy[16] = {};
    std::memcpy(copy, values, sizeof(int) * size_t(g_index + 1));
    delete[] values;
    return copy[0];
}

int use_after_free() {
    int* value = new int(1);
    delete value;
    return *value;
}

int leak() {
    g_kept = std::malloc(64);
    g_kept = nullptr;
    return 0;
}

int signed_overflow() {
    const int big = g_big;
    return big + 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2)
        return 2;
    const char* fault = argv[1];
    int result = 0;
    if (std::strcmp(fault, "heap-overflow") == 0)
        result = heap_overflow();
    else if (std::strcmp(fault, "use-after-free") == 0)
        result = use_after_free();
    else if (std::strcmp(fault, "leak") == 0)
        result = leak();
    else if (std::strcmp(fault, "signed-overflow") == 0)
        result = signed_overflow();
    else
        return 2;
    std::printf("no sanitizer stopped the fault (%d)\n", result);
    return 0;
}
