/*
 * Derives what the Snippets window shows from a form and the store's library, and keeps no state
 * of its own. SnippetFormState holds references to the store and the form, so each answer is read
 * afresh on every call, and the caller must keep both alive while the state is in use. The
 * selection is looked up in the library's current list each time. A snippet removed meanwhile
 * therefore makes the form count as a new one, and the duplicate checks, the save test and
 * showingRefused all build on that lookup.
 */
#include "snippets/snippets_form.h"

#include "app/defaults.h"
#include "platform/text.h"
#include "snippets/snippet_store.h"

namespace orlune::snippets {

using settings::SnippetExpansionTrigger;

std::string triggerPreview(std::string_view triggerRaw) {
  // A raw value that parses to no trigger gives an empty string, not a character.
  auto trigger = SnippetExpansionTrigger::fromRawValue(triggerRaw);
  return trigger ? std::string(trigger->displayCharacter()) : std::string();
}

std::string shortcutHelpText(std::string_view triggerRaw, std::string_view shortcut) {
  // Unlike triggerPreview, an unparseable value falls back to the semicolon trigger, so the help
  // line still names a character; only an explicit off gives the expansion-off text.
  auto trigger = SnippetExpansionTrigger::fromRawValue(triggerRaw)
                     .value_or(SnippetExpansionTrigger::semicolon);
  if (trigger == SnippetExpansionTrigger::off) return std::string(texts::expansionOff);
  // With no shortcut typed yet, a sample name follows the trigger's character in the example.
  std::string name = shortcut.empty() ? "sgtm" : std::string(shortcut);
  return "Type " + std::string(trigger.displayCharacter()) + name +
         " then space (or punctuation) to insert this snippet anywhere.";
}

bool contentHasVisibleValue(const SnippetContent& content) {
  // Returns at the first block that counts, and a block that is no image is read as text; an empty
  // content list gives false.
  for (const auto& block : content) {
    if (block.isImage()) return true;
    if (!platform::text::trimmed(*block.textValue()).empty()) return true;
  }
  return false;
}

const TextSnippet* SnippetFormState::selectedSnippet() const {
  if (!form_.selection) return nullptr;
  const auto& list = store_.snippets.get();
  auto at = list.indexOf(*form_.selection);
  // indexOf reports a missing id as a negative index, which becomes no snippet rather than an
  // out-of-range access.
  return at < 0 ? nullptr : &list[static_cast<std::size_t>(at)];
}

std::optional<platform::Uuid> SnippetFormState::selectedID() const {
  auto* s = selectedSnippet();
  return s ? std::optional(s->id()) : std::nullopt;
}

bool SnippetFormState::hasDuplicateTitle() const {
  // A blank title is never a duplicate (canSave refuses it for being empty instead); the selected
  // id is passed so an edit does not clash with its own snippet.
  std::string trimmed = platform::text::trimmed(form_.title);
  if (trimmed.empty()) return false;
  return !store_.isTitleAvailable(trimmed, selectedID());
}

bool SnippetFormState::hasDuplicateShortcut() const {
  // The shortcut is sanitised as the store does it; an empty result means no shortcut, which
  // clashes with nothing.
  std::string s = SnippetStore::sanitizedShortcut(form_.shortcut);
  if (s.empty()) return false;
  return !store_.isShortcutAvailable(s, selectedID());
}

bool SnippetFormState::canSave() const {
  return !platform::text::trimmed(form_.title).empty() && contentHasVisibleValue(form_.content) &&
         !hasDuplicateTitle() && !hasDuplicateShortcut();
}

std::string_view SnippetFormState::heading() const {
  return selectedSnippet() ? texts::editHeading : texts::newHeading;
}

std::string_view SnippetFormState::saveButtonTitle() const {
  return selectedSnippet() ? texts::saveButton : texts::addButton;
}

std::optional<SnippetForm> SnippetFormState::showingRefused(const TextSnippet& refused,
                                                            bool edit) const {
  // True when the form shows exactly this snippet: trimmed title, sanitised shortcut and content
  // all equal.
  auto holds = [&](const TextSnippet& s) {
    return platform::text::trimmed(form_.title) == s.title &&
           SnippetStore::sanitizedShortcut(form_.shortcut) == s.shortcut &&
           form_.content == s.content;
  };
  const TextSnippet* selected = selectedSnippet();
  // Nothing typed: no title, no shortcut characters and no visible content.
  const bool blank = platform::text::trimmed(form_.title).empty() && form_.shortcut.empty() &&
                     !contentHasVisibleValue(form_.content);
  // Still the refused change, a row only clicked since, or a new form left blank.
  if (!holds(refused) && !(selected ? holds(*selected) : blank)) return std::nullopt;
  SnippetForm shown{refused.title, refused.shortcut, refused.content, std::nullopt};
  // An edit keeps its selection only while the snippet still exists; an addition, or an edit of a
  // snippet removed meanwhile, shows as a new form.
  if (edit && store_.snippets->indexOf(refused.id()) >= 0) shown.selection = refused.id();
  return shown;
}

}  // namespace orlune::snippets
