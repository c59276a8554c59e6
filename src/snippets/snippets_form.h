#pragma once
// What the Snippets window shows, derived afresh from its form and the library: the
// heading, the validation lines, the trigger shown before shortcuts and whether the
// form can be saved.

#include <optional>
#include <string>
#include <string_view>

#include "platform/uuid.h"
#include "snippets/snippet.h"

namespace orlune::snippets {

class SnippetStore;

namespace texts {
inline constexpr std::string_view duplicateTitle = "A snippet with this title already exists.";
inline constexpr std::string_view duplicateShortcut = "Another snippet already uses this shortcut.";
inline constexpr std::string_view expansionOff =
    "Inline expansion is off. Set a trigger in Settings → Snippets to use this.";
inline constexpr std::string_view newHeading = "New Snippet";
inline constexpr std::string_view editHeading = "Edit Snippet";
inline constexpr std::string_view addButton = "Add Snippet";
inline constexpr std::string_view saveButton = "Save Changes";
}  // namespace texts

// The form's fields: what the person has typed, and which snippet it edits.
struct SnippetForm {
  std::string title;
  std::string shortcut;  // kept sanitised while typing
  SnippetContent content;
  std::optional<platform::Uuid> selection;  // none: the form makes a new snippet
};

// The trigger character shown before shortcuts: empty for "off" and for a stored value
// that is no trigger at all.
std::string triggerPreview(std::string_view triggerRaw);
// The line under the shortcut field when the shortcut is free.
std::string shortcutHelpText(std::string_view triggerRaw, std::string_view shortcut);
// Some image, or some text that is more than white space.
bool contentHasVisibleValue(const SnippetContent& content);

class SnippetFormState {
 public:
  SnippetFormState(const SnippetStore& store, const SnippetForm& form)
      : store_(store), form_(form) {}

  // The snippet of the selection, while the library still has it.
  const TextSnippet* selectedSnippet() const;
  bool hasDuplicateTitle() const;
  bool hasDuplicateShortcut() const;
  // Mirrors the store's own rules, so an enabled save is never refused.
  bool canSave() const;
  std::string_view heading() const;
  std::string_view saveButtonTitle() const;
  // The form showing an addition or edit of its own (`edit`) that a library another
  // program saved meanwhile refused, as it was made: the window then names the clash, as
  // if it had been typed. None while the form holds something the person typed since,
  // which stays (the refusal is logged in any case).
  std::optional<SnippetForm> showingRefused(const TextSnippet& refused, bool edit) const;

 private:
  std::optional<platform::Uuid> selectedID() const;
  const SnippetStore& store_;
  const SnippetForm& form_;
};

}  // namespace orlune::snippets
