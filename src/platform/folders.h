#pragma once
// Where the program keeps its own stored files (the clipboard history and its images).

#include <filesystem>

namespace orlune::platform {

class Folders {
 public:
  virtual ~Folders() = default;
  // The program's data folder; empty when the user has none.
  virtual std::filesystem::path dataFolder() const = 0;
};

// The installed service's data folder; without one, the user's
// ($XDG_DATA_HOME/orlune, else ~/.local/share/orlune).
std::filesystem::path dataFolder();

}  // namespace orlune::platform
