#pragma once
// Several processes of one user saving one settings folder at once, as the program does
// on two displays: each is orlune-test-shared-files-writer, released for every round at
// the same instant through its standard input (no sleeps), and heard back when its save
// landed.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orlune::testing {

class SharedFilesWriters {
 public:
  // Starts `count` writers named w0, w1... over folder/config/orlune, each with its own
  // data and cache folders under `folder`; mode is "snippets" or "settings".
  SharedFilesWriters(const std::filesystem::path& folder, int count, const std::string& mode);
  // Ends the writers still running.
  ~SharedFilesWriters();
  SharedFilesWriters(const SharedFilesWriters&) = delete;
  SharedFilesWriters& operator=(const SharedFilesWriters&) = delete;

  const std::filesystem::path& settingsFolder() const { return settings_; }
  // Releases every writer for one change and waits (20 s at most) until each has saved
  // it; empty on success, else what went wrong.
  std::string round();
  // Ends the rounds: the last line of each writer ("snippets 40"), in order; for one that
  // did not end well, its status and that line.
  std::vector<std::string> finish();

 private:
  struct Writer {
    pid_t pid = -1;
    int go = -1;    // its standard input
    int said = -1;  // its standard output
    std::string heard;
  };
  // The next line of each writer, waiting 20 s at most; empty strings where none came.
  std::vector<std::string> nextLines();

  std::filesystem::path settings_;
  std::vector<Writer> writers_;
};

}  // namespace orlune::testing
