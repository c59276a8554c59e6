#pragma once
// The snippet editor: a text view in which text and pictures stand side by side, kept in
// step with a content list that its owner holds. The owner calls syncWithBinding()
// whenever the list may have changed; edits in the view are written back through the
// binding.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "snippets/snippet.h"

namespace orlune::snippets::ui {

class InlineImageTextView;

// Two-way access to a content list owned elsewhere.
struct ContentBinding {
  std::function<const SnippetContent&()> get;
  std::function<void(SnippetContent)> set;
};

class RichSnippetEditor : public QWidget {
  Q_OBJECT

 public:
  // Keeps the bound list and the text view in step.
  class Coordinator {
   public:
    explicit Coordinator(ContentBinding content) : content(std::move(content)) {}

    // Replaces the whole text of the view with the list.
    void apply(const SnippetContent& list, InlineImageTextView& view);
    void textDidChange(InlineImageTextView& view);
    // All text that is no image takes the view's font and colour; so does typing.
    void applyReadableTextAttributes(InlineImageTextView& view);

    ContentBinding content;
    QPointer<InlineImageTextView> textView;
    SnippetContent lastContent;  // what the view holds, as last applied or read
    bool isApplying = false;
  };

  explicit RichSnippetEditor(ContentBinding content, QWidget* parent = nullptr);
  ~RichSnippetEditor() override;

  // Shows the bound list when it differs from what the view holds; otherwise leaves the
  // view alone, so the caret, the selection and the undo history survive.
  void syncWithBinding();

  InlineImageTextView* textView() const { return textView_; }
  const Coordinator& coordinator() const { return coordinator_; }

 private:
  Coordinator coordinator_;
  InlineImageTextView* textView_;
};

}  // namespace orlune::snippets::ui
