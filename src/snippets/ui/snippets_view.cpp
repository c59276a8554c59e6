/*
 * Builds the Snippets window from two panes side by side: a list pane that stacks an empty-state
 * notice over a scrolling SnippetListView, and an editor pane with title, shortcut, rich content
 * and buttons. Every edit writes into form_, and refresh builds a SnippetFormState from store_ and
 * form_ to set the heading, warnings, button title and list contents. refresh runs after library
 * changes, trigger changes and field edits. Changes to the library go only through store_, and the
 * view learns of them through its subscription. setFields raises settingFields_ so that filling
 * several fields ends in a single refresh.
 */
#include "snippets/ui/snippets_view.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/defaults.h"
#include "platform/defaults.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/text.h"
#include "platform/ui/thin_scroll_bars.h"
#include "snippets/snippet_store.h"
#include "snippets/ui/inline_image_text_view.h"
#include "snippets/ui/rich_snippet_editor.h"
#include "snippets/ui/snippet_list_view.h"

namespace orlune::snippets::ui {
namespace {

// Uses the view's explicit length, so the text need not end in a null character.
QString qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Derived from the palette's own window text at alpha 0.5, so hints follow that colour rather than
// a fixed grey.
QColor secondaryColour(const QWidget& w) {
  QColor c = w.palette().color(QPalette::WindowText);
  c.setAlphaF(0.5f);
  return c;
}

const QColor red(215, 48, 39);

// Room on both sides of a push button's title.
void fitButton(QPushButton* button) {
  // Pads the measured title width, rounded up, by 28: a title 41.3 wide gives a minimum width of
  // 42 + 28 = 70.
  button->setMinimumWidth(
      static_cast<int>(std::ceil(QFontMetricsF(button->font()).horizontalAdvance(button->text()))) +
      28);
}

// Sets both WindowText and ButtonText, so the same call colours labels, the divider frame and push
// buttons.
void setTextColour(QWidget* w, QColor colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::ButtonText, colour);
  w->setPalette(p);
}

QLabel* label(const QString& text, TextStyle style, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setFont(textStyleFont(style));
  return l;
}

// The "plus" symbol, drawn so that it is crisp at any scale.
QIcon plusIcon(QColor colour) {
  // 28 pixels at ratio 2 make a 14-point icon, matching setIconSize(14, 14); the strokes span 2.5
  // to 11.5 and cross at the centre, 7.
  QPixmap pixmap(QSize(28, 28));
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(7, 2.5), QPointF(7, 11.5));
  p.drawLine(QPointF(2.5, 7), QPointF(11.5, 7));
  return QIcon(pixmap);
}

// The "text.quote" symbol: a quotation mark before three lines of text.
QPixmap quoteSymbol(QColor colour, double size) {
  // Twice the size in pixels at ratio 2, so drawing uses coordinates from 0 to size; with size 28
  // the image is 56 pixels and the pen is 28 / 12 ≈ 2.33 wide.
  QPixmap pixmap(QSize(int(size * 2), int(size * 2)));
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, size / 12, Qt::SolidLine, Qt::RoundCap));
  double right = size * 0.92;
  p.drawLine(QPointF(size * 0.42, size * 0.3), QPointF(right, size * 0.3));
  p.drawLine(QPointF(size * 0.42, size * 0.5), QPointF(right, size * 0.5));
  p.drawLine(QPointF(size * 0.1, size * 0.72), QPointF(size * 0.7, size * 0.72));
  QFont quote = textStyleFont(TextStyle::headline);
  // The mark's pixel size is 55% of the symbol: int(28 × 0.55) = int(15.4) = 15.
  quote.setPixelSize(int(size * 0.55));
  p.setFont(quote);
  p.setPen(colour);
  p.drawText(QRectF(size * 0.04, size * 0.14, size * 0.34, size * 0.5), Qt::AlignCenter,
             QStringLiteral("“"));
  return pixmap;
}

}  // namespace

// Both panes are built before readTrigger and the first refresh, because refresh writes to every
// widget pointer the builders set.
SnippetsView::SnippetsView(SnippetStore& store, QWidget* parent) : QWidget(parent), store_(store) {
  setFixedSize(width, height);
  setFont(textStyleFont(TextStyle::body));
  // The yellow tints and accents everything inside.
  QPalette tinted = palette();
  tinted.setColor(QPalette::Highlight, SnippetPalette::yellow());
  tinted.setColor(QPalette::HighlightedText, SnippetPalette::ink());
  setPalette(tinted);
  setAutoFillBackground(true);
  platform::qt::useThinScrollBars(*this);

  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  root->addWidget(makeListPane());
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::VLine);
  divider->setFrameShadow(QFrame::Plain);
  divider->setFixedWidth(1);
  setTextColour(divider, QColor(0, 0, 0, 40));
  root->addWidget(divider);
  root->addWidget(makeEditorPane(), 1);

  // Reads the trigger before the first refresh, so the trigger label, help text and badges start
  // from the stored value.
  readTrigger();
  // Any change of the library's list refreshes the whole view, the list's rows included.
  librarySubscription_ = store_.snippets.subscribe([this](const auto&) { refresh(); });
  // A save of this window's that another program's library refused comes back into the
  // form, which then names the clash.
  refusals_ = store_.onRefused([this](const SnippetStore::Refusal& refusal) {
    if (auto shown = state().showingRefused(refusal.snippet, refusal.edit)) {
      // The selection is set directly instead of through select, which would run loadSelection and
      // overwrite the refused fields with the stored snippet.
      form_.selection = shown->selection;
      setFields(std::move(shown->title), std::move(shown->shortcut), std::move(shown->content));
    }
  });
  // A trigger chosen in the Settings window shows at once.
  defaultsObserver_ = platform::notifications().addObserver(
      std::string(platform::UserDefaults::didChangeNotification), nullptr,
      platform::NotificationCenter::Delivery::mainQueue, [this](const platform::Notification&) {
        // Other defaults changes re-read the trigger too, but refresh only when it differs from
        // the value before.
        std::string before = triggerChar_;
        readTrigger();
        if (triggerChar_ != before) refresh();
      });
  refresh();
}

SnippetsView::~SnippetsView() = default;

QWidget* SnippetsView::makeListPane() {
  auto* pane = new QWidget(this);
  pane->setFixedWidth(250);
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(14, 14, 14, 8);
  header->addWidget(label("Snippets", TextStyle::headline, pane));
  header->addStretch(1);
  newButton_ = new QToolButton(pane);
  newButton_->setAutoRaise(true);
  newButton_->setIcon(plusIcon(palette().color(QPalette::WindowText)));
  newButton_->setIconSize(QSize(14, 14));
  newButton_->setToolTip("New snippet");
  newButton_->setFocusPolicy(Qt::NoFocus);
  connect(newButton_, &QToolButton::clicked, this, [this] { newSnippet(); });
  header->addWidget(newButton_);
  column->addLayout(header);

  listStack_ = new QStackedWidget(pane);
  emptyState_ = new QWidget(listStack_);
  auto* empty = new QVBoxLayout(emptyState_);
  empty->setContentsMargins(24, 24, 24, 24);
  empty->setSpacing(8);
  auto* symbol = new QLabel(emptyState_);
  symbol->setPixmap(quoteSymbol(secondaryColour(*this), 28));
  symbol->setAlignment(Qt::AlignCenter);
  empty->addWidget(symbol);
  auto* none = label("No snippets yet", TextStyle::subheadline, emptyState_);
  none->setAlignment(Qt::AlignCenter);
  empty->addWidget(none);
  auto* hint =
      label("Create one to make it searchable from the launcher and expandable while typing.",
            TextStyle::caption, emptyState_);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  setTextColour(hint, secondaryColour(*this));
  empty->addWidget(hint);
  empty->addStretch(1);
  listStack_->addWidget(emptyState_);

  listScroll_ = new QScrollArea(listStack_);
  listScroll_->setFrameShape(QFrame::NoFrame);
  listScroll_->setWidgetResizable(true);
  listScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listScroll_->viewport()->setAutoFillBackground(false);
  // Created without a parent; setWidget then makes the scroll area its owner.
  list_ = new SnippetListView(store_);
  // Row clicks go through select, so clicking the row already selected keeps unsaved edits.
  list_->onSelect = [this](const platform::Uuid& id) { select(id); };
  list_->onDelete = [this](const TextSnippet& s) { deleteSnippet(s); };
  listScroll_->setWidget(list_);
  listStack_->addWidget(listScroll_);
  column->addWidget(listStack_, 1);
  return pane;
}

QWidget* SnippetsView::makeEditorPane() {
  auto* pane = new QWidget(this);
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(12);

  heading_ = label(qs(texts::newHeading), TextStyle::headline, pane);
  column->addWidget(heading_);

  titleField_ = new QLineEdit(pane);
  titleField_->setPlaceholderText("Required title");
  connect(titleField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // form_ is updated even while setFields runs; only the refresh is skipped then.
    form_.title = text.toStdString();
    if (!settingFields_) refresh();
  });
  connect(titleField_, &QLineEdit::returnPressed, this, [this] { save(); });
  column->addWidget(titleField_);

  titleMessage_ = label(qs(texts::duplicateTitle), TextStyle::caption, pane);
  setTextColour(titleMessage_, red);
  column->addWidget(titleMessage_);

  auto* shortcutRow = new QHBoxLayout;
  shortcutRow->setSpacing(8);
  triggerLabel_ = new QLabel(pane);
  triggerLabel_->setFont(monospacedFont(13));
  triggerLabel_->setMinimumWidth(14);
  triggerLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextColour(triggerLabel_, secondaryColour(*this));
  shortcutRow->addWidget(triggerLabel_);
  shortcutField_ = new QLineEdit(pane);
  shortcutField_->setPlaceholderText("Optional shortcut");
  connect(shortcutField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Spaces, punctuation and symbols vanish as they are typed; 32 characters at most.
    std::string typed = text.toStdString();
    std::string sanitized = SnippetStore::sanitizedShortcut(typed);
    // Rewriting the field re-enters this handler with the sanitized text, which then passes the
    // check and reaches form_; the early return keeps the unsanitized text out of form_.
    if (sanitized != typed) {
      shortcutField_->setText(QString::fromStdString(sanitized));
      return;
    }
    form_.shortcut = sanitized;
    if (!settingFields_) refresh();
  });
  connect(shortcutField_, &QLineEdit::returnPressed, this, [this] { save(); });
  shortcutRow->addWidget(shortcutField_, 1);
  column->addLayout(shortcutRow);

  shortcutMessage_ = label(QString(), TextStyle::caption, pane);
  column->addWidget(shortcutMessage_);

  editor_ = new RichSnippetEditor(
      ContentBinding{[this]() -> const SnippetContent& { return form_.content; },
                     [this](SnippetContent content) {
                       form_.content = std::move(content);
                       refresh();
                     }},
      pane);
  editor_->setMinimumHeight(220);
  column->addWidget(editor_, 1);

  auto* buttons = new QHBoxLayout;
  deleteButton_ = new QPushButton("Delete", pane);
  setTextColour(deleteButton_, red);
  fitButton(deleteButton_);
  connect(deleteButton_, &QPushButton::clicked, this, [this] {
    // This button is shown only for a selection, so it always deletes the selected snippet and
    // then clears the form, unlike deleteSnippet, which checks the selection first.
    if (auto* selected = state().selectedSnippet()) {
      TextSnippet snippet = *selected;
      store_.deleteSnippet(snippet);
      newSnippet();
    }
  });
  buttons->addWidget(deleteButton_);
  buttons->addStretch(1);
  saveButton_ = new QPushButton(qs(texts::addButton), pane);
  saveButton_->setDefault(true);
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  buttons->addWidget(saveButton_);
  column->addLayout(buttons);
  return pane;
}

void SnippetsView::readTrigger() {
  auto key = settings::keys::snippetExpansionTrigger;
  auto stored = platform::defaults().object(key.key);
  // A missing value, or one that is not a string, falls back to the key's default.
  const std::string* raw = stored ? stored->get<std::string>() : nullptr;
  triggerChar_ = raw ? *raw : std::string(key.defaultValue);
}

void SnippetsView::setFields(std::string title, std::string shortcut, SnippetContent content) {
  // The flag brackets the two setText calls so their handlers store the text in form_ without
  // refreshing; the single refresh at the end then pushes the new content to the editor as well.
  settingFields_ = true;
  form_.content = std::move(content);
  titleField_->setText(QString::fromStdString(title));
  shortcutField_->setText(QString::fromStdString(shortcut));
  settingFields_ = false;
  refresh();
}

void SnippetsView::select(std::optional<platform::Uuid> id) {
  // Choosing the current selection again returns early and leaves the form untouched.
  if (form_.selection == id) return;
  form_.selection = id;
  loadSelection();
  refresh();
}

void SnippetsView::loadSelection() {
  if (auto* s = state().selectedSnippet()) setFields(s->title, s->shortcut, s->content);
}

void SnippetsView::newSnippet() {
  // With no selection, loadSelection loads nothing, so setFields then empties every field; if
  // nothing was selected, select returns early and the fields are still cleared.
  select(std::nullopt);
  setFields("", "", {});
}

void SnippetsView::deleteSnippet(const TextSnippet& snippet) {
  // Read before the deletion, while the selection still names the snippet.
  bool wasSelected = form_.selection == snippet.id();
  store_.deleteSnippet(snippet);
  if (wasSelected) newSnippet();
}

void SnippetsView::save() {
  if (!state().canSave()) return;
  if (auto* selected = state().selectedSnippet()) {
    TextSnippet snippet = *selected;
    store_.update(snippet, form_.title, form_.shortcut, form_.content);
    return;
  }
  // The new snippet is found by its trimmed title, so a title typed with surrounding spaces still
  // matches; the first match wins, and if none matches, select(nullopt) leaves the form as it is.
  std::string trimmed = platform::text::trimmed(form_.title);
  store_.add(form_.title, form_.shortcut, form_.content);
  std::optional<platform::Uuid> added;
  for (const auto& s : store_.snippets.get()) {
    if (s.title == trimmed) {
      added = s.id();
      break;
    }
  }
  select(added);
}

void SnippetsView::refresh() {
  // The state is built once per refresh, and the preview is shared by the trigger label and the
  // list's badges.
  SnippetFormState st = state();
  heading_->setText(qs(st.heading()));
  titleMessage_->setVisible(st.hasDuplicateTitle());
  std::string preview = triggerPreview(triggerChar_);
  triggerLabel_->setText(QString::fromStdString(preview));
  if (st.hasDuplicateShortcut()) {
    shortcutMessage_->setText(qs(texts::duplicateShortcut));
    setTextColour(shortcutMessage_, red);
  } else {
    shortcutMessage_->setText(
        QString::fromStdString(shortcutHelpText(triggerChar_, form_.shortcut)));
    setTextColour(shortcutMessage_, secondaryColour(*this));
  }
  editor_->syncWithBinding();
  deleteButton_->setVisible(st.selectedSnippet() != nullptr);
  saveButton_->setText(qs(st.saveButtonTitle()));
  fitButton(saveButton_);
  saveButton_->setEnabled(st.canSave());
  const auto& snippets = store_.snippets.get();
  // The cast gives both branches the same type; an empty library shows the notice instead of the
  // list.
  listStack_->setCurrentWidget(snippets.empty() ? emptyState_ : static_cast<QWidget*>(listScroll_));
  list_->setContent(snippets, form_.selection, preview);
}

QImage SnippetsView::picture(double scale) const {
  // Polishing, activating the layout and rendering are not const, while taking a picture does not
  // change what the view shows.
  auto* self = const_cast<SnippetsView*>(this);
  self->ensurePolished();
  // Layouts settle on posted events, which no event loop may have delivered yet.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (auto* l = self->layout()) l->activate();
  // Pixel size is the widget size times scale: 720 × 460 at scale 2 gives 1440 × 920, and the
  // device pixel ratio lets render draw in widget coordinates.
  QImage image((QSizeF(size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  // Filled with the window colour first, so areas no widget paints are not left transparent.
  image.fill(palette().color(QPalette::Window));
  self->render(&image);
  return image;
}

}  // namespace orlune::snippets::ui
