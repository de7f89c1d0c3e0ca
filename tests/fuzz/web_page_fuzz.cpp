// A page of the product's web site as the in-program browser shows it, and
// the links in it followed as a click on each would follow them; a game
// viewer's link is answered with the input's second part (cut by the part
// separator, gui_fuzz_support.h) as the web API's PGN. Nothing reaches the
// network or the desktop: pages come from the input, and the desktop's
// browser is only noted.
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "fuzz_widget_app.h"
#include "gui/util/desktop_utils.h"
#include "gui_fuzz_support.h"
#include "reference/ui/web_browser_window.h"
#include "reference/web_address.h"

namespace {

constexpr const char* kSite = "http://www.quorvane.example/";
constexpr std::size_t kMaxLinks = 8;

// The link targets of the page shown, in document order.
std::vector<QString> Links(const QTextDocument& page) {
  std::vector<QString> links;
  for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isAnchor()) continue;
      const QString href = format.anchorHref();
      if (!href.isEmpty() && links.size() < kMaxLinks) links.push_back(href);
    }
  }
  return links;
}

// The pages the window opens without the site: local files, the program's
// resources, blank and inline pages.
bool IsLocalPage(const std::string& address) {
  const QString scheme = QUrl(QString::fromStdString(address)).scheme().toLower();
  return scheme == "file" || scheme == "qrc" || scheme == "about" || scheme == "data";
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureWidgetApplication();
  const std::vector<std::string_view> parts = qv::fuzz::SplitParts(FuzzText(data, size), 2);
  const QByteArray html(parts[0].data(), static_cast<qsizetype>(parts[0].size()));
  const std::string pgn(parts.size() > 1 ? parts[1] : std::string_view());

  std::vector<std::string> desktop;
  qv::SetUrlOpener([&](const QUrl& url) {
    desktop.push_back(url.toString().toStdString());
    return true;
  });
  qv::TheWebBrowserHooks().requestPgn = [&](int, std::function<void(const std::string&)> answer) {
    answer(pgn);
  };
  std::vector<std::string> fetched;
  {
    qv::CWebBrowserAxDialog window(nullptr);
    window.setSiteAddress(kSite);
    window.setSkinName("Sea Glass");
    window.setPageLoader([&](const std::string& address) {
      fetched.push_back(address);
      window.ShowPage(address, html);
    });
    window.Navigate(std::string(kSite) + "index.php");
    for (const QString& link : Links(*window.browser()->document()))
      window.browser()->anchorClicked(QUrl(link));
    window.GoBack();
    window.GoForward();
    window.Reload();
    // The window shows only pages of the site or local ones; the desktop gets
    // no page of the site.
    for (const std::string& address : fetched) {
      FuzzCheck(qv::SameWebSite(address, kSite) || IsLocalPage(address));
    }
    for (const std::string& address : desktop)
      FuzzCheck(!qv::SameWebSite(address, kSite));
  }
  const std::string kept = qv::TakeViewPgnAnswer();
  FuzzCheck(kept.empty() || kept == pgn);
  qv::TheWebBrowserHooks().requestPgn = nullptr;
  qv::SetUrlOpener(nullptr);
  return 0;
}
