/*
 * Builds the Settings content as a tab widget with one pane per SettingsTab, each made of rounded
 * card Sections holding rows of controls. A control's change calls a settings-model write, and
 * each pane registers a refresher lambda that reads the stored values back into its controls with
 * their signals blocked. refreshBoundControls runs every refresher, once after each build and
 * again whenever the user defaults post a change notification, which includes this view's own
 * writes. buildPanes clears the refreshers before deleting the old panes, so no refresher is left
 * pointing at deleted widgets. Export and import keep at most one non-modal file dialog open and
 * report their outcome on a status line whose text survives rebuilds.
 */
#include "settings/ui/settings_view.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/defaults.h"
#include "app/login_item.h"
#include "app/window_bridges.h"
#include "input/ui/shortcut_recorder.h"
#include "platform/defaults.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "settings/backup_actions.h"
#include "platform/ui/symbol_icon.h"
#include "platform/ui/thin_scroll_bars.h"
#include "settings/ui/toggle_switch.h"
#include "settings/ui/window_command_row.h"

namespace orlune::settings::ui {
namespace {

// Uses the view's explicit length, so the view need not end in a NUL.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Secondary text takes the placeholder colour of the given widget's palette.
QColor secondaryColour(const QWidget* w) { return w->palette().color(QPalette::PlaceholderText); }

// Captions are 1.5 points below the label's default size and wrap; secondary ones take the
// parent's placeholder colour, not the label's own.
QLabel* caption(const QString& text, QWidget* parent, bool secondary = true) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSizeF(font.pointSizeF() - 1.5);
  label->setFont(font);
  label->setWordWrap(true);
  if (secondary) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, secondaryColour(parent));
    label->setPalette(pal);
  }
  return label;
}

// A grouped section: an optional header, the rows in a rounded card, an optional footer.
class Section {
 public:
  // Header, card and footer are added to the pane right away, so sections appear in the order they
  // are constructed; rows added later land inside the card. The Section can be a local, since its
  // widgets belong to the parent and the card.
  Section(QVBoxLayout* pane, QWidget* parent, const QString& header, const QString& footer = {})
      : card_(new QFrame(parent)), rows_(new QVBoxLayout(card_)) {
    if (!header.isEmpty()) {
      auto* label = new QLabel(header, parent);
      QFont font = label->font();
      font.setBold(true);
      label->setFont(font);
      label->setContentsMargins(4, 0, 0, 0);
      pane->addWidget(label);
    }
    card_->setObjectName("card");
    // Selecting by object name styles only the card frame, not the separator lines, which are
    // frames inside it.
    card_->setStyleSheet(
        "QFrame#card { background: palette(base); border: 1px solid palette(midlight);"
        " border-radius: 8px; }");
    rows_->setContentsMargins(12, 8, 12, 8);
    rows_->setSpacing(8);
    pane->addWidget(card_);
    if (!footer.isEmpty()) {
      auto* label = caption(footer, parent);
      label->setContentsMargins(4, 0, 4, 0);
      pane->addWidget(label);
    }
    pane->addSpacing(10);
  }
  // Panes use this to put widgets into the card's layout without a separator line, as with the
  // approval notice and the status label.
  QWidget* card() const { return card_; }
  void addRow(QWidget* row) {
    // Counts every item in the card's layout, including widgets added through card(), so the first
    // addRow after such a widget also gets a line. With only addRow, n rows get n - 1 lines.
    if (rows_->count() > 0) {
      auto* line = new QFrame(card_);
      line->setFrameShape(QFrame::HLine);
      line->setStyleSheet("color: palette(midlight);");
      rows_->addWidget(line);
    }
    rows_->addWidget(row);
  }

 private:
  QFrame* card_;
  QVBoxLayout* rows_;
};

// A switch with its title and caption on the left.
QWidget* switchRow(QWidget* parent, const QString& title, const QString& text,
                   ToggleSwitch** out) {
  // The first item is the nested label layout and the toggle comes last; markUnavailable relies on
  // this shape to put its note under the caption.
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto* labels = new QVBoxLayout();
  labels->setSpacing(2);
  labels->addWidget(new QLabel(title, row));
  labels->addWidget(caption(text, row));
  layout->addLayout(labels, 1);
  auto* toggle = new ToggleSwitch(row);
  // The title serves as both object name and accessible name, so the toggle can be found by its
  // title.
  toggle->setObjectName(title);
  toggle->setAccessibleName(title);
  layout->addWidget(toggle, 0, Qt::AlignVCenter);
  *out = toggle;
  return row;
}

// A button as wide as its style makes it, with at least the side padding the short
// ones get from the style's minimum width.
void padSides(QPushButton* button) {
  // Example: a 100 px title with a 90 px style hint gives a minimum width of max(90, 128) = 128.
  const int title = QFontMetrics(button->font()).horizontalAdvance(button->text());
  button->setMinimumWidth(paddedButtonWidth(title, button->sizeHint().width()));
}

// A control the desktop does not allow: off, greyed, and saying why.
void markUnavailable(QWidget* control, QWidget* row) {
  // A row without a layout is only disabled and gets no note.
  control->setEnabled(false);
  if (auto* layout = row->layout()) {
    auto* note = caption(unavailableCaption, row);
    note->setObjectName(QStringLiteral("unavailable"));
    // Under the title and caption where the row has them, else before the control.
    auto* box = qobject_cast<QBoxLayout*>(layout);
    // A switch row's first item is its label layout, so the note goes there; in the launcher row
    // the first item is a plain label, which has no layout, so the note is inserted instead.
    auto* labels = box && box->count() > 0 ? qobject_cast<QBoxLayout*>(box->itemAt(0)->layout()) : nullptr;
    if (labels) {
      labels->addWidget(note);
    } else if (box) {
      // Inserted before the last item, the control, when the row ends with it as the launcher row
      // does.
      box->insertWidget(box->count() - 1, note);
    }
  }
}

QVBoxLayout* paneLayout(QWidget* pane) {
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(20, 16, 20, 12);
  layout->setSpacing(6);
  return layout;
}

}  // namespace

// The current launcher hot key is loaded in the initialiser, before buildPanes hands it to the
// recorder.
SettingsView::SettingsView(QWidget* parent)
    : QWidget(parent), tabs_(new QTabWidget(this)), launcherHotKey_(input::LauncherHotKey::current()) {
  setFixedSize(static_cast<int>(settingsWindowWidth), static_cast<int>(settingsWindowHeight));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  tabs_->setDocumentMode(true);
  tabs_->setIconSize(QSize(16, 16));
  layout->addWidget(tabs_);
  platform::qt::useThinScrollBars(*this);
  buildPanes();
  // Connected after the first build, and buildPanes blocks tab signals anyway, so building never
  // reports a change; the callback is checked at call time because it is set after construction.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
    if (onTabChanged) onTabChanged();
  });
  // Refreshes on the main queue after every defaults change, so each control re-reads what was
  // actually stored, whichever side wrote it.
  storeObserver_ = platform::notifications().addObserver(
      std::string(platform::UserDefaults::didChangeNotification), nullptr,
      platform::NotificationCenter::Delivery::mainQueue,
      [this](const platform::Notification&) { refreshBoundControls(); });
}

SettingsView::~SettingsView() {
  // Dropped first so no notification can run a refresher while the view is being torn down; the
  // refreshers are cleared before QWidget deletes the controls they point at.
  storeObserver_.reset();
  refreshers_.clear();
}

void SettingsView::buildPanes() {
  // Keeps the shown tab across rebuilds; on the first build there are no tabs, and 0 is used.
  const int selected = tabs_->count() > 0 ? tabs_->currentIndex() : 0;
  // Blocks the tab widget so removals and the index restore report no tab change.
  QSignalBlocker block(tabs_);
  // Refreshers hold raw pointers into the old panes, so they must go before those panes are
  // deleted.
  refreshers_.clear();
  while (tabs_->count() > 0) {
    QWidget* page = tabs_->widget(0);
    tabs_->removeTab(0);
    // removeTab leaves the page alive, so it is deleted here; this also deletes the old status
    // label, which statusLabel_ then reads as null until generalPane sets it again.
    delete page;
  }
  // Tabs are added in allSettingsTabs order, so each tab's index equals its enum value, which
  // pane() and selectedTab() rely on.
  for (auto tab : allSettingsTabs) {
    QWidget* page = nullptr;
    switch (tab) {
      case SettingsTab::general: page = generalPane(); break;
      case SettingsTab::switcher: page = switcherPane(); break;
      case SettingsTab::launcher: page = launcherPane(); break;
      case SettingsTab::window: page = windowPane(); break;
      case SettingsTab::snippets: page = snippetsPane(); break;
    }
    page->setObjectName(qs(tabLabel(tab)));
    // The icon is tinted with the window text colour at build time; a later palette change shows
    // only after a rebuild.
    tabs_->addTab(page, QIcon(platform::qt::symbolPixmap(tabSymbol(tab), 16, palette().color(QPalette::WindowText))),
                  qs(tabLabel(tab)));
  }
  tabs_->setCurrentIndex(selected);
  // New controls start from the stored values.
  refreshBoundControls();
}

void SettingsView::reloadSettingsState() {
  // The cached hot key must be read again first, because launcherPane hands it to the new
  // recorder.
  launcherHotKey_ = input::LauncherHotKey::current();
  buildPanes();
}

SettingsTab SettingsView::selectedTab() const {
  // currentIndex is -1 when there are no tabs; clamped to 0, that maps to general.
  return allSettingsTabs[static_cast<std::size_t>(std::max(0, tabs_->currentIndex()))];
}

QWidget* SettingsView::pane(SettingsTab tab) const {
  // Relies on the tab index matching the enum order set in buildPanes.
  return tabs_->widget(static_cast<int>(tab));
}

void SettingsView::refreshBoundControls() {
  for (const auto& refresh : refreshers_) refresh();
}

void SettingsView::showStatus(const std::string& text) {
  // The text is kept even while there is no label, so a rebuilt general pane shows the last
  // status; empty text hides the label.
  status_ = QString::fromStdString(text);
  if (statusLabel_) {
    statusLabel_->setText(status_);
    statusLabel_->setVisible(!status_.isEmpty());
  }
}

QWidget* SettingsView::generalPane() {
  auto* pane = new QWidget;
  auto* layout = paneLayout(pane);

  Section startup(layout, pane, text::startupHeader);
  ToggleSwitch* login = nullptr;
  startup.addRow(switchRow(pane, text::loginTitle, text::loginCaption, &login));
  // The approval notice sits in the login card under the toggle and is added through card(), so no
  // separator comes between them.
  auto* notice = new QWidget(pane);
  auto* noticeRow = new QHBoxLayout(notice);
  noticeRow->setContentsMargins(0, 0, 0, 0);
  noticeRow->setSpacing(6);
  auto* warning = new QLabel(QStringLiteral("\u26A0"), notice);
  QPalette yellow = warning->palette();
  yellow.setColor(QPalette::WindowText, QColor(0xE0, 0xA8, 0x00));
  warning->setPalette(yellow);
  noticeRow->addWidget(warning);
  noticeRow->addWidget(caption(text::approvalNotice, notice, false), 1);
  auto* approve = new QPushButton(text::approvalButton, notice);
  approve->setAutoDefault(false);
  connect(approve, &QPushButton::clicked, this, [] { app::LoginItem::openLoginItemsSettings(); });
  noticeRow->addWidget(approve);
  startup.card()->layout()->addWidget(notice);
  // Writes first, then asks whether approval is needed, so the notice reflects the state after the
  // change.
  connect(login, &QAbstractButton::toggled, this, [notice](bool on) {
    setLaunchAtLogin(on);
    notice->setVisible(showsApprovalNotice(on, app::LoginItem::needsApproval()));
  });
  // Signals are blocked so loading the stored value does not write it back through
  // setLaunchAtLogin.
  refreshers_.push_back([login, notice] {
    QSignalBlocker b(login);
    login->setChecked(launchAtLoginEnabled());
    notice->setVisible(showsApprovalNotice(login->isChecked(), app::LoginItem::needsApproval()));
  });

  Section backup(layout, pane, text::backupHeader, text::backupFooter);
  auto* buttons = new QWidget(pane);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  auto* exportButton = new QPushButton(text::exportButton, buttons);
  auto* importButton = new QPushButton(text::importButton, buttons);
  exportButton->setAutoDefault(false);
  importButton->setAutoDefault(false);
  padSides(exportButton);
  padSides(importButton);
  buttonRow->addWidget(exportButton);
  buttonRow->addWidget(importButton);
  buttonRow->addStretch(1);
  backup.addRow(buttons);
  connect(exportButton, &QPushButton::clicked, this, [this] { exportSettings(); });
  connect(importButton, &QPushButton::clicked, this, [this] { importSettings(); });
  // Re-created from status_ on every rebuild and placed in the backup card under the buttons.
  statusLabel_ = caption(status_, pane);
  statusLabel_->setObjectName("status");
  statusLabel_->setVisible(!status_.isEmpty());
  backup.card()->layout()->addWidget(statusLabel_);
  layout->addStretch(1);
  return pane;
}

QWidget* SettingsView::switcherPane() {
  auto* pane = new QWidget;
  auto* layout = paneLayout(pane);
  Section app(layout, pane, text::appSwitcherHeader);
  ToggleSwitch* enabled = nullptr;
  auto* switcherRow = switchRow(pane, text::switcherTitle, text::switcherCaption, &enabled);
  app.addRow(switcherRow);
  // Read once when the pane is built and captured by the refresher, so a change in the desktop's
  // abilities shows only after a rebuild.
  const bool available = desktopAbilities().switcher;
  if (!available) markUnavailable(enabled, switcherRow);
  Section navigation(layout, pane, text::navigationHeader, text::navigationFooter);
  ToggleSwitch* scroll = nullptr;
  navigation.addRow(switchRow(pane, text::scrollTitle, text::scrollCaption, &scroll));
  layout->addStretch(1);
  connect(enabled, &QAbstractButton::toggled, this, [](bool on) { setSwitcherEnabled(on); });
  connect(scroll, &QAbstractButton::toggled, this, [](bool on) { setMouseScrollNavigation(on); });
  refreshers_.push_back([enabled, scroll, available] {
    QSignalBlocker a(enabled), b(scroll);
    // An unavailable switcher shows off even when its stored value is on, and nothing is written
    // back.
    enabled->setChecked(available && switcherEnabled());
    scroll->setChecked(mouseScrollNavigationEnabled());
    // Enabled only while the stored switcher flag is on and the desktop allows it; flipping the
    // switcher writes the store, and the store notification runs this again.
    scroll->setEnabled(scrollNavigationEditable());
  });
  return pane;
}

QWidget* SettingsView::launcherPane() {
  auto* pane = new QWidget;
  auto* layout = paneLayout(pane);
  Section launcher(layout, pane, text::appLauncherHeader);
  auto* row = new QWidget(pane);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  rowLayout->addWidget(new QLabel(text::activationShortcut, row));
  rowLayout->addStretch(1);
  auto* recorder = new input::ui::ShortcutRecorder(launcherHotKey_, false, false, row);
  recorder->setObjectName(text::activationShortcut);
  rowLayout->addWidget(recorder);
  auto* box = new QWidget(pane);
  auto* boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  boxLayout->setSpacing(4);
  boxLayout->addWidget(row);
  boxLayout->addWidget(caption(text::launcherCaption, box));
  launcher.addRow(box);
  if (!desktopAbilities().shortcuts) markUnavailable(recorder, row);
  // An unchanged value is ignored, so recording the same shortcut again saves nothing. The
  // recorder has no refresher, so only a rebuild loads a new stored value into it.
  recorder->onHotKeyChanged = [this](const input::LauncherHotKey& hotKey) {
    if (hotKey == launcherHotKey_) return;
    launcherHotKey_ = hotKey;
    saveLauncherHotKey(hotKey);
  };

  Section screenshots(layout, pane, text::screenshotHeader);
  ToggleSwitch* shots = nullptr;
  screenshots.addRow(switchRow(pane, text::screenshotTitle, text::screenshotCaption, &shots));
  layout->addStretch(1);
  connect(shots, &QAbstractButton::toggled, this, [](bool on) { setScreenshotActionsEnabled(on); });
  refreshers_.push_back([shots] {
    QSignalBlocker b(shots);
    shots->setChecked(screenshotActionsEnabled());
  });
  return pane;
}

QWidget* SettingsView::windowPane() {
  // The window commands sit in a scroll area that scrolls only vertically; no refresher is
  // registered for their rows.
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* pane = new QWidget;
  auto* layout = paneLayout(pane);
  Section section(layout, pane, text::windowHeader, text::windowFooter);
  const bool available = desktopAbilities().shortcuts;
  // When shortcuts are unavailable, one caption row heads the card and every command row is
  // disabled.
  if (!available) section.addRow(caption(unavailableCaption, pane));
  for (auto command : windows::WindowCommand::allCases()) {
    auto* row = new WindowCommandRow(command, pane);
    row->setEnabled(available);
    section.addRow(row);
  }
  layout->addStretch(1);
  scroll->setWidget(pane);
  return scroll;
}

QWidget* SettingsView::snippetsPane() {
  auto* pane = new QWidget;
  auto* layout = paneLayout(pane);
  Section expansion(layout, pane, text::expansionHeader);
  ToggleSwitch* expand = nullptr;
  auto* expansionRow = switchRow(pane, text::expansionTitle, text::expansionCaption, &expand);
  expansion.addRow(expansionRow);
  const bool expansionAvailable = desktopAbilities().expansion;
  if (!expansionAvailable) markUnavailable(expand, expansionRow);

  Section trigger(layout, pane, text::triggerHeader, text::triggerFooter);
  auto* row = new QWidget(pane);
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(text::triggerPickerTitle, row);
  rowLayout->addWidget(title);
  rowLayout->addStretch(1);
  auto* picker = new QComboBox(row);
  picker->setObjectName(text::triggerPickerTitle);
  // Items follow allCases order with the raw value as item data, so an item's index maps straight
  // back into allCases.
  for (auto t : SnippetExpansionTrigger::allCases) picker->addItem(qs(t.displayName()), qs(t.rawValue()));
  rowLayout->addWidget(picker);
  trigger.addRow(row);

  Section manage(layout, pane, text::manageHeader, text::manageFooter);
  auto* buttons = new QWidget(pane);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  auto* open = new QPushButton(text::openSnippetsButton, buttons);
  open->setAutoDefault(false);
  padSides(open);
  buttonRow->addWidget(open);
  buttonRow->addStretch(1);
  manage.addRow(buttons);
  layout->addStretch(1);

  connect(expand, &QAbstractButton::toggled, this, [](bool on) { setSnippetExpansionEnabled(on); });
  // activated fires for the user's picks, not for setCurrentIndex, so the refresher's updates do
  // not write back; the index is still checked against allCases.
  connect(picker, &QComboBox::activated, this, [](int index) {
    if (index >= 0 && index < static_cast<int>(SnippetExpansionTrigger::allCases.size()))
      setSnippetExpansionTrigger(SnippetExpansionTrigger::allCases[static_cast<std::size_t>(index)]);
  });
  connect(open, &QPushButton::clicked, this, [] { app::SnippetsWindowBridge::shared().openSnippets(); });
  // The row's palette, captured before any change, is the base every refresh restores the normal
  // colours from.
  const QPalette normal = row->palette();
  refreshers_.push_back([expand, picker, title, normal, expansionAvailable] {
    QSignalBlocker a(expand), b(picker);
    expand->setChecked(expansionAvailable && snippetExpansionEnabled());
    const auto current = snippetExpansionTrigger();
    // If the stored trigger matches no case, the picker keeps its previous index.
    for (std::size_t i = 0; i < SnippetExpansionTrigger::allCases.size(); ++i) {
      if (SnippetExpansionTrigger::allCases[i] == current) picker->setCurrentIndex(static_cast<int>(i));
    }
    const bool editable = triggerPickerEditable();
    picker->setEnabled(editable);
    title->setEnabled(editable);
    // Dimmed in the secondary colour while expansion is off.
    QPalette shown = normal;
    // Example: editable uses the normal window text at alpha 1.0; not editable uses the
    // placeholder colour at alpha 0.45.
    QColor text = editable ? normal.color(QPalette::WindowText) : secondaryColour(picker);
    text.setAlphaF(static_cast<float>(triggerPickerOpacity(editable)));
    // The disabled group always takes the computed colour; the active and inactive groups take it
    // only while not editable, so the disabled picker and title show this dimmed colour rather
    // than the style's own.
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      shown.setColor(QPalette::Disabled, role, text);
      shown.setColor(QPalette::Active, role, editable ? normal.color(QPalette::Active, role) : text);
      shown.setColor(QPalette::Inactive, role, editable ? normal.color(QPalette::Inactive, role) : text);
    }
    picker->setPalette(shown);
    title->setPalette(shown);
  });
  return pane;
}

void SettingsView::exportSettings() {
  // Closing deletes the earlier dialog through WA_DeleteOnClose, and dialog_ then reads as null,
  // so at most one backup dialog is open at a time.
  if (dialog_) dialog_->close();
  auto* dialog = new QFileDialog(this, QString::fromUtf8(text::exportButton));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setNameFilter("TOML (*.toml)");
  dialog->setDefaultSuffix("toml");
  dialog->selectFile(text::backupFileName);
  // Runs only when the user accepts a file; the export outcome's status text goes to the status
  // line.
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
    showStatus(settings::exportSettings(file.toStdString()).status);
  });
  dialog_ = dialog;
  // Non-modal, so the window stays usable while the dialog is open; openFileDialog exposes it.
  dialog->setModal(false);
  dialog->show();
}

void SettingsView::importSettings() {
  if (dialog_) dialog_->close();
  auto* dialog = new QFileDialog(this, QString::fromUtf8(text::importButton));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter("TOML (*.toml)");
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
    // reloadSettingsState is handed to the import as a callback; the rebuild keeps status_, so the
    // outcome's status shown next is not lost.
    auto outcome = settings::importSettings(file.toStdString(), [this] { reloadSettingsState(); });
    showStatus(outcome.status);
  });
  dialog_ = dialog;
  dialog->setModal(false);
  dialog->show();
}

}  // namespace orlune::settings::ui
