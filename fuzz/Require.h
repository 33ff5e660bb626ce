#pragma once
// Stops a fuzzing run as a finding, with a line saying which promise broke.

#include <cstdio>
#include <cstdlib>

inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "velmora fuzz: %s\n", what);
  std::abort();
}
