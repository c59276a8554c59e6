/*
 * Registers a verb that adds a snippet to the shared snippet library, and an expectation on the
 * simulated pasteboard's list of types. A snippet gets a title, a shortcut, text, and optionally
 * an image file read relative to the scenario's folder.
 */
#include "app/program/scenario_expansion_verbs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/program/scenario_runner.h"
#include "platform/pasteboard.h"
#include "platform/sim/sim_desktop.h"
#include "snippets/image_types.h"
#include "snippets/snippet_store.h"

namespace orlune::program {

void addExpansionVerbs(ScenarioRunner& r, std::string baseDir) {
  // add-snippet "TITLE" SHORTCUT "TEXT" [image FILE]: the text, then the picture.
  r.addAction("add-snippet", [&r, baseDir](const ScenarioLine& l) {
    // Accepts exactly three words, or five with "image" as the fourth.
    if (l.args.size() != 3 && !(l.args.size() == 5 && l.args[3] == "image"))
      badLine("write: add-snippet \"TITLE\" SHORTCUT \"TEXT\" [image FILE]");
    auto& store = snippets::SnippetStore::shared();
    if (!store.isTitleAvailable(l.args[0]) || !store.isShortcutAvailable(l.args[1]))
      expectationFailed("the title or shortcut is taken");
    snippets::SnippetContent content;
    // Empty text adds no text block, so "" with an image gives a snippet holding the picture
    // alone.
    if (!l.args[2].empty()) content.push_back(snippets::SnippetContentBlock::text(l.args[2]));
    if (l.args.size() == 5) {
      auto path = std::filesystem::path(baseDir) / l.args[4];
      std::ifstream in(path, std::ios::binary);
      if (!in) badLine("cannot read the image " + path.string());
      platform::Data bytes(std::istreambuf_iterator<char>(in), {});
      // Works out the image type from the bytes and the file name, with PNG as the fallback.
      auto type = snippets::SnippetImagePayload::typeIdentifierFor(bytes, l.args[4], snippets::types::png);
      content.push_back(snippets::SnippetContentBlock::image({std::move(bytes), type, path.filename().string()}));
    }
    store.add(l.args[0], l.args[1], std::move(content));
    r.emit("snippet added: " + l.args[0]);
  });

  // expect pasteboard-types TYPE...: the first item's types, in order.
  r.addExpectation("pasteboard-types", [&r](const ScenarioLine& l) {
    auto types = r.desktop().pasteboard.types();
    // The comparison is exact and ordered, so the same types in another order fail.
    if (types != l.args) {
      std::string got;
      for (const auto& t : types) got += (got.empty() ? "" : " ") + t;
      expectationFailed("the pasteboard's types are: " + (got.empty() ? "none" : got));
    }
  });
}

}  // namespace orlune::program
