#pragma once
// The whole content of the Snippets window: the library's list on the left, and on the
// right a form that makes a new snippet or edits the selected one, with live validation
// and one save button. The library changes only through the store.

#include <QImage>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/subscription.h"
#include "snippets/snippets_form.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace orlune::snippets {
class SnippetStore;
}

namespace orlune::snippets::ui {

class RichSnippetEditor;
class SnippetListView;

class SnippetsView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int width = 720, height = 460;

  // The store must outlive the view.
  explicit SnippetsView(SnippetStore& store, QWidget* parent = nullptr);
  ~SnippetsView() override;

  // Clears the form for a new snippet (the "plus" button).
  void newSnippet();
  // From a row's context menu: the form is cleared only when it showed that snippet.
  void deleteSnippet(const TextSnippet& snippet);
  // Adds or updates; does nothing while saving is not allowed.
  void save();
  // A click on a row. Loads the snippet unless it is already the selection.
  void select(std::optional<platform::Uuid> id);

  const SnippetForm& form() const { return form_; }
  SnippetFormState state() const { return SnippetFormState(store_, form_); }
  // The raw stored trigger ("snippetExpansionTrigger", ";" when absent).
  const std::string& triggerChar() const { return triggerChar_; }

  SnippetListView* list() const { return list_; }
  QLineEdit* titleField() const { return titleField_; }
  QLineEdit* shortcutField() const { return shortcutField_; }
  RichSnippetEditor* editor() const { return editor_; }
  QPushButton* saveButton() const { return saveButton_; }
  QPushButton* deleteButton() const { return deleteButton_; }
  QToolButton* newButton() const { return newButton_; }
  QLabel* heading() const { return heading_; }
  QLabel* titleMessage() const { return titleMessage_; }
  QLabel* shortcutMessage() const { return shortcutMessage_; }
  QLabel* triggerLabel() const { return triggerLabel_; }
  QWidget* emptyState() const { return emptyState_; }

  // The view as drawn now, at the scale given.
  QImage picture(double scale = 2) const;

 private:
  QWidget* makeListPane();
  QWidget* makeEditorPane();
  void loadSelection();
  void setFields(std::string title, std::string shortcut, SnippetContent content);
  void readTrigger();
  // Shows the form's state and the library; run after every change of either.
  void refresh();

  SnippetStore& store_;
  SnippetForm form_;
  std::string triggerChar_;
  bool settingFields_ = false;

  QStackedWidget* listStack_ = nullptr;
  QWidget* emptyState_ = nullptr;
  QScrollArea* listScroll_ = nullptr;
  SnippetListView* list_ = nullptr;
  QToolButton* newButton_ = nullptr;
  QLabel* heading_ = nullptr;
  QLineEdit* titleField_ = nullptr;
  QLabel* titleMessage_ = nullptr;
  QLabel* triggerLabel_ = nullptr;
  QLineEdit* shortcutField_ = nullptr;
  QLabel* shortcutMessage_ = nullptr;
  RichSnippetEditor* editor_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;

  platform::Subscription librarySubscription_;
  platform::Subscription refusals_;
  platform::Subscription defaultsObserver_;
};

}  // namespace orlune::snippets::ui
