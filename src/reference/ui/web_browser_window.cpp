/*
 * Shows web site pages in a tool window that keeps its own history of addresses. A clicked link
 * goes to Navigate, which has the address judged and then opens it here, hands it to the desktop
 * or asks for a game's PGN. Open records the address as the one shown and gets the page from a
 * loader, a local file or the network; ShowPage drops a page whose address is no longer the one
 * shown. The window's place and visibility are read from and stored in its window slot. PGN
 * answers are checked and held until they are taken.
 */
#include "reference/ui/web_browser_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/text_table.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "gui/skin/skin_files.h"
#include "gui/util/desktop_utils.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "reference/web_address.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kMinWidth = 360;
constexpr int kMinHeight = 260;
// Used when the slot has no stored rectangle. The width of 300 is below the minimum, so Qt makes
// the window 360 wide.
constexpr WindowPlace kDefaultPlace{10, 10, 300, 400};

// The GUI thread's alone (checked in the check build).
QPointer<CWebBrowserAxDialog>& OpenWebBrowser() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<CWebBrowserAxDialog> window;
  return window;
}
// The GUI thread's alone (checked in the check build).
std::string& PgnAnswer() {
  QV_ASSERT_GUI_THREAD();
  static std::string pgnAnswer;
  return pgnAnswer;
}

WebBrowserHooks& Hooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static WebBrowserHooks hooks;
  return hooks;
}

// A rectangle of four zeros counts as empty, since 0 >= 0, and the constructor then uses the
// default place.
bool SlotRectEmpty(const MessageRect& rect) {
  return rect.left >= rect.right || rect.top == rect.bottom;
}

QToolButton* TitleButton(Qt::ArrowType arrow, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setArrowType(arrow);
  button->setAutoRaise(true);
  button->setToolTip(tip);
  // Disabled at first because there is no history; UpdateButtons enables it as pages open.
  button->setEnabled(false);
  return button;
}

}  // namespace

WebBrowserHooks& TheWebBrowserHooks() {
  return Hooks();
}

void VisitSlots(const WebBrowserHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, requestPgn);
}

CWebBrowserAxDialog::CWebBrowserAxDialog(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setWindowTitle(QString::fromStdString(LoadText(1)) + QObject::tr(" Web Site"));
  setMinimumSize(kMinWidth, kMinHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 0, 5, 5);
  // The title strip: back and forward at its right end.
  auto* strip = new QHBoxLayout;
  strip->addStretch(1);
  back_ = TitleButton(Qt::LeftArrow, QObject::tr("Back"), this);
  forward_ = TitleButton(Qt::RightArrow, QObject::tr("Forward"), this);
  strip->addWidget(back_);
  strip->addWidget(forward_);
  strip->addSpacing(10);
  layout->addLayout(strip);
  browser_ = new QTextBrowser(this);
  browser_->setProperty("controlId", kWebBrowserControl);
  // The text browser must not follow links itself: they would bypass Navigate's decision and the
  // history kept here.
  browser_->setOpenLinks(false);
  browser_->setOpenExternalLinks(false);
  layout->addWidget(browser_, 1);
  connect(back_, &QToolButton::clicked, this, &CWebBrowserAxDialog::GoBack);
  connect(forward_, &QToolButton::clicked, this, &CWebBrowserAxDialog::GoForward);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    // A relative link is completed against the page shown: b.htm on a page in the folder games
    // becomes b.htm in that folder. With no page shown yet it is passed on as it stands.
    const QUrl target = url.isRelative() && !shown_.empty()
                            ? QUrl(QString::fromStdString(shown_)).resolved(url)
                            : url;
    Navigate(target.toString().toStdString());
  });

  // From here the slot holds this window, which the move and resize handlers and the destructor
  // test before they touch the stored layout.
  RegisterWindow(kWebBrowserSlot, this);
  int visible = 0;
  WindowLayoutCommand(kLayoutReadShown, kWebBrowserSlot, &visible);
  if (QWidget* frame = TheMainFrame()) {
    if (visible != 0)
      CheckMenuCommand(frame, kCommandWebBrowser);
    else
      UncheckMenuCommand(frame, kCommandWebBrowser);
  }
  MessageRect rect;
  WindowLayoutCommand(kLayoutReadRect, kWebBrowserSlot, &rect);
  if (SlotRectEmpty(rect))
    setGeometry(kDefaultPlace.x, kDefaultPlace.y, kDefaultPlace.width, kDefaultPlace.height);
  else
    setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  setVisible(visible != 0);
  ShowWindowSlot(kWebBrowserSlot, visible != 0 ? kShowShow : kShowHide);
}

CWebBrowserAxDialog::~CWebBrowserAxDialog() {
  // Aborting emits finished at once, and its handler uses this object's members, so it is done
  // while they still exist.
  if (reply_ != nullptr) reply_->abort();
  if (WindowBySlot(kWebBrowserSlot) == this)
    WindowLayoutCommand(kLayoutForgetWindow, kWebBrowserSlot, 0);
}

// A skin name set on the window wins. Otherwise it is read by the main ini's bare file name, so
// skins/wood/main.ini is looked up as main.ini; a path without a slash is used whole.
std::string CWebBrowserAxDialog::SkinName() const {
  if (!skin_.empty()) return skin_;
  const std::string& main = SkinMainIni();
  const std::size_t slash = main.find_last_of("/\\");
  return ReadSkinProperty(slash == std::string::npos ? main : main.substr(slash + 1), "name");
}

void CWebBrowserAxDialog::Navigate(const std::string& address) {
  const BrowserDecision decision =
      DecideBrowserNavigation(address, site_.empty() ? WebSiteSetting() : site_, SkinName());
  switch (decision.step) {
    case BrowserStep::kViewPgn:
      // The page and history stay as they are. A negative game id or an empty hook means no
      // request. The callback captures nothing, so an answer may arrive after the window has gone.
      if (decision.gameId >= 0 && Hooks().requestPgn)
        Hooks().requestPgn(decision.gameId, [](const std::string& pgn) { OnViewPgnAnswer(pgn); });
      return;
    case BrowserStep::kExternal:
      OpenUrl(decision.address.c_str());
      return;
    case BrowserStep::kRewrite:
      // Kept for Reload, which opens this address again.
      lastRewritten_ = decision.address;
      Open(decision.address, true);
      return;
    case BrowserStep::kShow:
      Open(decision.address, true);
      return;
  }
}

void CWebBrowserAxDialog::Open(const std::string& address, bool record) {
  if (record) {
    // Opening a page after going back drops the pages ahead. With A, B, C and position 1, opening
    // D cuts the list to A, B and then appends, giving A, B, D and position 2.
    if (position_ + 1 < static_cast<int>(history_.size()))
      history_.resize(static_cast<std::size_t>(position_ + 1));
    history_.push_back(address);
    position_ = static_cast<int>(history_.size()) - 1;
  }
  // Set before any loading starts, because ShowPage and the network handler compare against it.
  shown_ = address;
  UpdateButtons();
  if (loader_) {
    loader_(address);
    return;
  }
  const QUrl url(QString::fromStdString(address));
  if (url.isLocalFile()) {
    QFile file(url.toLocalFile());
    QByteArray html;
    // A file that cannot be opened or is too large leaves html empty, so a blank page replaces the
    // old one.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxWebPageBytes) html = file.readAll();
    ShowPage(address, html);
    return;
  }
  Fetch(address);
}

void CWebBrowserAxDialog::Fetch(const std::string& address) {
  if (network_ == nullptr) network_ = new QNetworkAccessManager(this);
  // Only one request runs at a time. Aborting calls the old reply's finished handler right here;
  // as shown_ already holds the new address, a reply for another address shows nothing.
  if (reply_ != nullptr) reply_->abort();
  QNetworkRequest request{QUrl(QString::fromStdString(address))};
  // Redirects are followed only on the site; Navigate decides on any other host.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::SameOriginRedirectPolicy);
  QNetworkReply* reply = network_->get(request);
  reply_ = reply;
  connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
    // Stops an oversized download while it is still arriving. The abort ends it with an error, so
    // the handler below shows an empty page.
    if (received > kMaxWebPageBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
    // Deleted later, not now, because this runs inside the reply's own signal.
    reply->deleteLater();
    // A newer request may already have taken reply_, and it must not be cleared by an older one.
    if (reply_ == reply) reply_ = nullptr;
    if (shown_ != address) return;
    QByteArray html;
    if (reply->error() == QNetworkReply::NoError) html = reply->read(kMaxWebPageBytes);
    ShowPage(address, html);
  });
}

void CWebBrowserAxDialog::ShowPage(const std::string& address, const QByteArray& html) {
  if (address != shown_) return;
  browser_->setHtml(QString::fromUtf8(html));
}

void CWebBrowserAxDialog::GoBack() {
  if (position_ <= 0) return;
  // Only the position moves, and Open is told not to record, so the pages ahead stay there for
  // GoForward.
  --position_;
  Open(history_[static_cast<std::size_t>(position_)], false);
}

void CWebBrowserAxDialog::GoForward() {
  if (position_ + 1 >= static_cast<int>(history_.size())) return;
  ++position_;
  Open(history_[static_cast<std::size_t>(position_)], false);
}

// Opens the last rewritten address, which need not be the page shown, and records it as a new
// history entry. Before the first rewrite it does nothing.
void CWebBrowserAxDialog::Reload() {
  if (!lastRewritten_.empty()) Open(lastRewritten_, true);
}

void CWebBrowserAxDialog::UpdateButtons() {
  back_->setEnabled(position_ > 0);
  forward_->setEnabled(position_ + 1 < static_cast<int>(history_.size()));
}

bool CWebBrowserAxDialog::event(QEvent* event) {
  if (event->type() == AppMessageEvent::EventType()) {
    auto* message = static_cast<AppMessageEvent*>(event);
    if (message->id() == kWebBrowserReload) {
      Reload();
      message->setResult(1);
      return true;
    }
    // Only a layout message with lParam 0 is taken here; others go on to QDialog. Setting the
    // result to 1 tells the sender that it was handled.
    if (message->id() == WM_QV_LAYOUT && message->lParam() == 0) {
      WindowLayoutCommand(kLayoutWriteValue, kWebBrowserSlot, static_cast<int>(message->wParam()));
      message->setResult(1);
      return true;
    }
  }
  return QDialog::event(event);
}

void CWebBrowserAxDialog::closeEvent(QCloseEvent* event) {
  // The close is refused and the window only hidden, so its page and history are there when it is
  // shown again. The slot and the menu tick are changed along with it.
  event->ignore();
  ShowWindowSlot(kWebBrowserSlot, kShowHide);
  hide();
  if (QWidget* frame = TheMainFrame()) UncheckMenuCommand(frame, kCommandWebBrowser);
}

void CWebBrowserAxDialog::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // A window that does not hold the slot must not overwrite the stored place; this covers events
  // before it is registered.
  if (WindowBySlot(kWebBrowserSlot) != this) return;
  WindowPlace place{x(), y(), width(), height()};
  WindowLayoutCommand(kLayoutStorePlace, kWebBrowserSlot, &place);
}

void CWebBrowserAxDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (WindowBySlot(kWebBrowserSlot) != this) return;
  WindowPlace place{x(), y(), width(), height()};
  WindowLayoutCommand(kLayoutStoreRect, kWebBrowserSlot, &place);
}

CWebBrowserAxDialog* CreateWebBrowserWindow(QWidget* parent) {
  // The parent counts only when the window is made; later calls answer the existing one.
  if (OpenWebBrowser().isNull()) OpenWebBrowser() = new CWebBrowserAxDialog(parent);
  return OpenWebBrowser().data();
}

CWebBrowserAxDialog* TheWebBrowserWindow() {
  return OpenWebBrowser().data();
}

void DestroyWebBrowserWindow() {
  delete OpenWebBrowser().data();
  OpenWebBrowser() = nullptr;
}

// Drops the pointer without deleting the window, unlike DestroyWebBrowserWindow.
void ForgetWebBrowserWindow() {
  OpenWebBrowser() = nullptr;
}

bool OnViewPgnAnswer(const std::string& pgn) {
  // The answer comes from the network: it is kept only when it is of a sane
  // size and reads as a game with moves.
  if (pgn.empty() || pgn.size() > kMaxViewPgnBytes) return false;
  // A scratch game used only to try the text; it is destroyed whether or not the text reads.
  GameRecord* game =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (game == nullptr) return false;
  // Text that parses but holds no moves, such as tags alone, is turned down as well.
  const bool reads = ReadPgnText(pgn, game) == kPgnReadOk && MoveCount(game) > 0;
  DestroyGame(game);
  if (!reads) return false;
  // Replaces an earlier answer not yet taken, and is stored before the save command is posted.
  PgnAnswer() = pgn;
  if (QWidget* frame = TheMainFrame()) PostCommandWith(frame, kCommandSavePgnText, pgn);
  return true;
}

std::string TakeViewPgnAnswer() {
  // Taking empties the store, so a second call without a new answer gives an empty string.
  return std::exchange(PgnAnswer(), {});
}

}  // namespace qv
