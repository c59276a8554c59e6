#pragma once
// A clipboard history over a private folder on the simulated desktop, with an
// application that copies, and the pictures the tests copy.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "clipboard/clipboard_history_file.h"
#include "clipboard/clipboard_history_store.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::clipboard {

namespace fs = std::filesystem;

// The encoded bytes of a picture of one colour.
inline platform::Data picture(QColor colour, int width = 40, int height = 30,
                              const char* format = "png") {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return platform::Data(bytes.begin(), bytes.end());
}

inline std::string fileContents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

inline void writeFile(const fs::path& path, std::string_view contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

class ClipboardStoreTest : public testing::SimDesktopTest {
 protected:
  ClipboardStoreTest() {
    platform::sim::AppTraits traits;
    traits.name = "Quill";
    app = desktop.workspace.launch(traits);
  }

  // A new store over the folder, its start-up work done.
  std::unique_ptr<ClipboardHistoryStore> openStore() {
    auto store = std::make_unique<ClipboardHistoryStore>(folder.path());
    desktop.dispatch.runUntilIdle();
    return store;
  }
  // Copies, then lets one poll pass.
  void copyText(std::string_view text) {
    desktop.pasteboard.copyText(*app, text);
    desktop.dispatch.advance(ClipboardHistoryStore::pollInterval);
  }
  void copyImage(platform::Data bytes, std::string_view type = platform::pasteboard_type::png) {
    desktop.pasteboard.copyImage(*app, std::move(bytes), type);
    desktop.dispatch.advance(ClipboardHistoryStore::pollInterval);
  }

  fs::path historyFile() const { return folder / ClipboardHistoryStore::historyFileName; }
  fs::path imagesFolder() const { return folder / ClipboardHistoryStore::imagesFolderName; }
  std::set<std::string> imageFiles() const {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(imagesFolder(), ec))
      names.insert(e.path().filename().string());
    return names;
  }
  // Changes whenever the file is written again (atomic writes replace it).
  ino_t historyInode() const {
    struct stat st {};
    return ::stat(historyFile().c_str(), &st) == 0 ? st.st_ino : 0;
  }

  // The contents of the entries in the history file, in order; empty when unreadable.
  std::vector<std::string> storedContents() const;

  static std::vector<std::string> contents(const std::vector<ClipboardEntry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.content);
    return out;
  }

  testing::TempFolder folder;
  std::shared_ptr<platform::sim::SimApplication> app;
};

inline std::vector<std::string> ClipboardStoreTest::storedContents() const {
  std::vector<std::string> out;
  if (auto records = decodeHistory(fileContents(historyFile())))
    for (const auto& r : *records) out.push_back(r.entry.content);
  return out;
}

}  // namespace orlune::clipboard
