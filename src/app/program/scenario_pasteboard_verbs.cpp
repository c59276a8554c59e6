/*
 * Registers a verb that puts text or an image on the simulated pasteboard as though a named
 * running application copied it, and an expectation on what the pasteboard holds.
 * addPasteboardVerbs also routes the pasteboard's reported effects to the runner's output. An
 * image comes either from a file relative to the scenario's folder or from a generated square tile
 * of a given size.
 */
#include "app/program/scenario_pasteboard_verbs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/program/scenario_runner.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_workspace.h"

namespace orlune::program {
namespace {

platform::Data readImageFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) badLine("cannot read the image " + path.string());
  return platform::Data(std::istreambuf_iterator<char>(in), {});
}

bool isNumber(const std::string& word) {
  // Accepts digits and dots only, so "64" is a size and "shot.png" is a file name.
  return !word.empty() && word.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

void addPasteboardVerbs(ScenarioRunner& r, std::string baseDir) {
  r.desktop().pasteboard.onEffect = [&r](const std::string& s) { r.emit(s); };

  // copy text "TEXT" from APP | copy image FILE from APP | copy image SIZE from APP
  r.addAction("copy", [&r, baseDir](const ScenarioLine& l) {
    const std::string& kind = wordArg(l, 0);
    // "from" must be the second-last word and the application the last: in copy text "hi" from
    // Notes, "from" sits at index 2.
    std::size_t fromAt = l.args.size() >= 2 ? l.args.size() - 2 : 0;
    if (l.args.size() < 4 || l.args[fromAt] != "from")
      badLine("write: copy text \"TEXT\" from APP, or copy image FILE|SIZE from APP");
    auto app = r.desktop().workspace.find(l.args.back());
    if (!app) badLine("no running application called " + quoted(l.args.back()));
    auto& pasteboard = r.desktop().pasteboard;
    if (kind == "text") {
      expectArgCount(l, 4, 4);
      pasteboard.copyText(*app, l.args[1]);
    } else if (kind == "image" && l.args.size() == 4 && !isNumber(l.args[1])) {
      pasteboard.copyImage(*app, readImageFile(std::filesystem::path(baseDir) / l.args[1]));
    } else if (kind == "image" && l.args.size() == 4) {
      double side = numberArg(l, 1);
      // Allows 1 to 4096 pixels a side.
      if (side < 1 || side > 4096) badLine("an image of 1 to 4096 pixels a side");
      // A tile like the application's icon stands for whatever it copied.
      auto tile = platform::sim::generatedIcon(app->traits().name, static_cast<int>(side));
      auto png = platform::images().pngData(tile);
      if (!png) badLine("the image could not be made");
      pasteboard.copyImage(*app, *png);
    } else {
      badLine("write: copy text \"TEXT\" from APP, or copy image FILE|SIZE from APP");
    }
  });

  // expect pasteboard "TEXT" | expect pasteboard image
  r.addExpectation("pasteboard", [&r](const ScenarioLine& l) {
    expectArgCount(l, 1, 1);
    auto& pasteboard = r.desktop().pasteboard;
    // Only an unquoted image checks for a picture, and any type of any item that counts as an
    // image satisfies it; a quoted "image" is compared as text.
    if (!l.quotedArgs[0] && l.args[0] == "image") {
      for (const auto& item : pasteboard.items())
        for (const auto& type : item.types())
          if (platform::pasteboard_type::isImage(type)) return;
      expectationFailed("the pasteboard holds no image");
    }
    // Compares against the plain string type only; a pasteboard with no text reads as "no text".
    auto text = pasteboard.string(platform::pasteboard_type::string);
    if (text != l.args[0])
      expectationFailed("the pasteboard holds " +
                        (text ? program::quoted(*text) : std::string("no text")));
  });
}

}  // namespace orlune::program
