#pragma once
// The launcher's scrolling list of result rows, drawn row by row: icon, text and
// trailing label, the selected row on yellow. A click selects and launches; hovering
// selects only after the pointer really moved.

#include <QAbstractScrollArea>
#include <QVariantAnimation>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "launcher/launcher_item.h"
#include "launcher/launcher_view_model.h"
#include "platform/image.h"
#include "platform/uuid.h"

namespace orlune::launcher {
class LauncherEngine;
}

namespace orlune::launcher::ui {

class LauncherResultList final : public QAbstractScrollArea {
 public:
  struct Row {
    LauncherItem item;
    view::RowIcon icon;
    view::RowText text;
    std::string label;
    // The row's own picture: an application's or a file's icon, a snippet's image, a
    // clipboard entry's thumbnail once it came. Null: the symbol stands in.
    platform::Image picture;
    // The clipboard entry the thumbnail belongs to; a late answer for another is dropped.
    std::optional<platform::Uuid> imageEntryID;
  };

  LauncherResultList(LauncherEngine& engine, view::PointerSelection& pointer,
                     std::function<void()> onLaunch, QWidget* parent = nullptr);
  ~LauncherResultList() override;

  // Takes the engine's results; an entry's thumbnail already shown stays with it.
  void setRows(const std::vector<LauncherItem>& items);
  // The status row's symbol follows whether a file search runs.
  void refreshIcons();
  // Icons are read once per showing: a reinstalled application may bring a new one.
  void forgetIcons();
  // Scrolls a newly selected row to the middle of the list.
  void selectionChanged();

  std::size_t rowCount() const { return rows_.size(); }
  const Row& row(std::size_t index) const { return rows_[index]; }
  // Where the scroll animation is heading (or stands).
  int scrollTarget() const;
  // Ends a running scroll animation where it is heading.
  void settleScrolling();
  // The row's rectangle in the viewport's coordinates.
  QRectF rowRect(std::size_t index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void updateScrollRange();
  void loadThumbnail(std::size_t index);
  // Looked up by the row's path, read from the source path (links resolved) once.
  platform::Image iconForFile(const std::string& path, const std::function<std::string()>& source);
  void hoverAt(QPointF point);
  std::optional<std::size_t> rowUnder(QPointF point) const;

  LauncherEngine& engine_;
  view::PointerSelection& pointer_;
  std::function<void()> onLaunch_;
  std::vector<Row> rows_;
  std::unordered_map<std::string, platform::Image> icons_;
  std::optional<std::size_t> pressedRow_;
  // The selection the list last scrolled to; it starts where the engine stands.
  int scrolledSelection_;
  QVariantAnimation scrollAnimation_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::launcher::ui
