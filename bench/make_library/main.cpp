// Writes the benchmarks' large snippet library as a settings file, for measuring the
// live program's start: orlune-make-library FILE
#include <cstdio>

#include "../large_library.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: orlune-make-library FILE\n", stderr);
    return 2;
  }
  orlune::bench::writeLargeLibrarySettings(argv[1]);
  return 0;
}
