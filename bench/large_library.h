#pragma once
// The large snippet library that the benchmarks and the start-up measurement share:
// 1,000 snippets, a tenth of them with an image of about 100 KB (some 28 MB stored).

#include <filesystem>
#include <vector>

#include "snippets/snippet.h"

namespace orlune::bench {

// The same library for every call (fixed seed; ids are random).
std::vector<snippets::TextSnippet> largeLibrary();

// Writes a settings file that holds only that library, as the program stores it.
void writeLargeLibrarySettings(const std::filesystem::path& file);

}  // namespace orlune::bench
