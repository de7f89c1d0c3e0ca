// The in-program web browser: a tool window in window slot 24 that shows the
// product's web site (and local pages) inside the program, with its own back
// and forward buttons at the right end of its title strip. Every address it is
// asked to open passes DecideBrowserNavigation first (reference/web_address.h):
// site pages are opened again with the in-program mark and the skin's name,
// game-viewer links become a PGN request through the web API, and other
// hosts' pages go to the desktop's browser. Site pages are fetched with the
// program's network access; nothing else is. There is one window; the online
// room owns its life (it makes it, forgets it, destroys it). Main thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"
#include "platform/hook_slots.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;
class QToolButton;

namespace qv {

inline constexpr int kWebBrowserDialog = 199;
inline constexpr int kWebBrowserControl = 5309;
// Reloads the last site address the window rewrote.
inline constexpr std::uint32_t kWebBrowserReload = 0x8122;
// Pages bigger than this are not shown.
inline constexpr std::int64_t kMaxWebPageBytes = 4 << 20;
// A PGN answer bigger than this is dropped.
inline constexpr std::size_t kMaxViewPgnBytes = 1 << 20;

// What the browser asks of the online layers. requestPgn(game id, answer):
// the web API's getpgn request for the signed-in user; it does nothing while
// the user is not logged in. The answer is called on the main thread.
// Empty: nothing is requested.
struct WebBrowserHooks {
  std::function<void(int gameId, std::function<void(const std::string& pgn)> answer)> requestPgn;
};
WebBrowserHooks& TheWebBrowserHooks();
void VisitSlots(const WebBrowserHooks& table, const SlotVisit& visit);

class CWebBrowserAxDialog : public QDialog {
 public:
  explicit CWebBrowserAxDialog(QWidget* parent);
  ~CWebBrowserAxDialog() override;

  // Opens an address as a link in the window would (the rules above).
  void Navigate(const std::string& address);
  void GoBack();
  void GoForward();
  void Reload();

  const std::string& lastRewritten() const { return lastRewritten_; }
  // The address the window shows (or is fetching).
  const std::string& shownAddress() const { return shown_; }
  QTextBrowser* browser() const { return browser_; }
  QToolButton* backButton() const { return back_; }
  QToolButton* forwardButton() const { return forward_; }
  // The skin's name the site is told; empty: the current skin's.
  void setSkinName(std::string name) { skin_ = std::move(name); }
  // The site's address; empty: the configured one.
  void setSiteAddress(std::string site) { site_ = std::move(site); }
  // Tests: the opener of fetched pages instead of the network.
  void setPageLoader(std::function<void(const std::string& address)> loader) {
    loader_ = std::move(loader);
  }
  // The page text of an address that was fetched (or failed: empty).
  void ShowPage(const std::string& address, const QByteArray& html);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Open(const std::string& address, bool record);
  void Fetch(const std::string& address);
  void UpdateButtons();
  std::string SkinName() const;

  QTextBrowser* browser_;
  QToolButton* back_;
  QToolButton* forward_;
  QNetworkAccessManager* network_ = nullptr;
  QNetworkReply* reply_ = nullptr;
  std::function<void(const std::string&)> loader_;
  std::vector<std::string> history_;
  int position_ = -1;
  std::string shown_;
  std::string lastRewritten_;
  std::string skin_;
  std::string site_;
};

// Makes the window for slot 24 (once) under the main window; the window.
CWebBrowserAxDialog* CreateWebBrowserWindow(QWidget* parent);
CWebBrowserAxDialog* TheWebBrowserWindow();
void DestroyWebBrowserWindow();
// Lets go of the window without destroying it.
void ForgetWebBrowserWindow();

// The PGN answer of a viewer link: kept when it reads as a game, and posted
// to the main window as kCommandSavePgnText's payload (the save offers it).
// False when it was dropped.
bool OnViewPgnAnswer(const std::string& pgn);
// The last kept answer, handed over once.
std::string TakeViewPgnAnswer();

}  // namespace qv
