#pragma once

// The entry point every fuzz target defines. libFuzzer calls it with each
// input it makes up; replay_main.cpp calls it with the files of a corpus.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
