#pragma once
// The Snippets window's list: one row per snippet in library order, with its title,
// shortcut badge and preview; a click selects, the context menu deletes, and dragging a
// row over another moves it there at once, while the drag goes on.

#include <QColor>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/uuid.h"
#include "snippets/snippet.h"
#include "snippets/snippet_list.h"

class QDrag;

namespace orlune::snippets {
class SnippetStore;
}

namespace orlune::snippets::ui {

// The window's two colours.
struct SnippetPalette {
  static QColor yellow() { return QColor(232, 197, 71); }
  static QColor ink() { return QColor(20, 20, 20); }
};

// The platform's text styles, in points.
enum class TextStyle { body, headline, subheadline, caption };
QFont textStyleFont(TextStyle style);
QFont monospacedFont(double size);

// Where the rows and the end zone lie for a list of this width.
struct SnippetListLayout {
  static constexpr double sideMargin = 6, bottomMargin = 6, rowSpacing = 2, endZoneHeight = 22;
  static constexpr double rowPaddingX = 9, rowPaddingY = 7, lineSpacing = 3, cornerRadius = 7;

  std::vector<QRectF> rows;
  QRectF endZone;
  double height = 0;
};
// Heights of rows already laid out at one width, by snippet: a snippet that no change
// replaced keeps its height, so a change of one snippet lays out one row.
struct SnippetRowHeights {
  double width = -1;
  std::unordered_map<std::shared_ptr<const TextSnippet>, double> heights;
};
// `known` is read and then holds the heights of exactly these snippets at this width.
SnippetListLayout layoutSnippetList(const SnippetList& snippets, double width,
                                    SnippetRowHeights* known = nullptr);

class SnippetListView : public QWidget {
  Q_OBJECT

 public:
  // The private type a row drag carries beside the snippet's id as plain text.
  static constexpr const char* rowDragType = "application/x-orlune-snippet-row";
  // Starts a row drag and calls ended once it is over, dropped or not.
  using DragRunner = std::function<void(QDrag* drag, std::function<void()> ended)>;

  explicit SnippetListView(SnippetStore& store, QWidget* parent = nullptr);

  // The list is shared with the store, not copied; the rows are laid out again only
  // when it is another list.
  void setContent(SnippetList snippets, std::optional<platform::Uuid> selection,
                  std::string triggerPreview);
  const SnippetList& snippets() const { return snippets_; }
  const SnippetListLayout& layout() const { return layout_; }
  // What the badges show before each shortcut.
  const std::string& triggerPreview() const { return triggerPreview_; }

  std::function<void(const platform::Uuid&)> onSelect;
  std::function<void(const TextSnippet&)> onDelete;
  void setDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

  // The row being dragged to reorder the list; cleared when the drag ends.
  const std::optional<platform::Uuid>& draggingSnippetID() const { return draggingSnippetID_; }
  // The context menu while it is open.
  QMenu* contextMenu() const { return menu_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Up and Down select the row above or below; the focused list marks its row.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A row, the end zone, or nothing.
  struct Target {
    std::optional<platform::Uuid> row;
    bool endZone = false;
    friend bool operator==(const Target&, const Target&) = default;
  };
  std::optional<std::size_t> rowAt(QPointF point) const;
  // The selected row, if it is listed.
  std::optional<std::size_t> selectedRow() const;
  Target targetAt(QPointF point) const;
  bool isOwnRowDrag(const QDropEvent& event) const;
  void enter(const Target& target);
  void startDrag(std::size_t row);
  void relayout();

  SnippetStore& store_;
  SnippetList snippets_;
  SnippetRowHeights rowHeights_;
  std::optional<platform::Uuid> selection_;
  std::string triggerPreview_;
  SnippetListLayout layout_;

  std::optional<std::size_t> pressedRow_;
  QPointF pressPoint_;
  std::optional<platform::Uuid> draggingSnippetID_;
  std::optional<Target> dragTarget_;
  // Marks this list's own drags: another program cannot know it.
  QByteArray dragToken_;
  DragRunner dragRunner_;
  QPointer<QMenu> menu_;
};

}  // namespace orlune::snippets::ui
