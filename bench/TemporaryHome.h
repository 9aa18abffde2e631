#pragma once

#include <cstdlib>

// Benchmarks never touch the real user's settings and preset folder: HOME points at a new
// temporary folder before anything reads it (set during static initialisation, once a program).
inline const bool benchmarkHomeIsTemporary = []
{
    char pattern[] = "/tmp/quendel-bench-home-XXXXXX";
    if (const char* dir = mkdtemp(pattern))
        setenv("HOME", dir, 1);
    return true;
}();
