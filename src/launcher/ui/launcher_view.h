#pragma once
// The launcher panel's whole content: a rounded translucent card holding the search bar
// and, while there are results, a divider and the scrolling list of result rows. It
// shows the engine's state and writes back the query, the selection and leaving a
// sub-mode; launching and moving the panel go through the two callbacks.
//
// The card fills the view edge to edge, 640 wide and fittingHeight() high, with no
// margin for a shadow: outside its rounded corners the view is transparent. Pictures
// draw the card's shadow around it.

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "launcher/launcher_view_model.h"
#include "platform/subscription.h"

class QAbstractButton;

namespace orlune::launcher {
class LauncherEngine;
}

namespace orlune::launcher::ui {

class LauncherSearchField;
class LauncherResultList;

class LauncherView : public QWidget {
 public:
  // The engine must outlive the view.
  LauncherView(LauncherEngine& engine, std::function<void()> onLaunch,
               std::function<void()> onResetPosition, QWidget* parent = nullptr);
  ~LauncherView() override;

  // The height the panel takes for the current results: 62 with none, else 62 + the
  // divider (1) + the list (min(8, n) × 42 + 12). No shadow margin.
  int fittingHeight() const;
  // The search field, so that keys the desktop delivers while the panel is key reach it.
  QWidget* searchField() const;

  LauncherSearchField* field() const { return field_; }
  LauncherResultList* resultList() const { return list_; }
  // Shown in the sub-modes only, in place of the magnifying glass.
  QAbstractButton* backButton() const { return back_; }
  QSize sizeHint() const override;

  // The card as shown now, scrolling settled, at its fitting height, on a desktop
  // backdrop with room for its shadow, at the given scale.
  QImage picture(double scale = 2) const;
  // The picture as a PNG; false when it could not be written.
  bool writePicture(const std::string& path, double scale = 2) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resultsChanged();
  void modeChanged();
  void revealTokenChanged();
  void placeChildren();
  void resetPointerSelection();
  void requestFocus();
  void focusField();
  bool goBack();

  LauncherEngine& engine_;
  std::function<void()> onLaunch_;
  std::function<void()> onResetPosition_;
  view::PointerSelection pointer_;
  LauncherSearchField* field_ = nullptr;
  LauncherResultList* list_ = nullptr;
  QAbstractButton* back_ = nullptr;
  std::vector<platform::Subscription> subscriptions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::launcher::ui
