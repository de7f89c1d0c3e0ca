// Link addresses as a web page hands them to the in-program browser.
#include "fuzz_entry.h"
#include "reference/web_address.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view address = FuzzText(data, size);
  const qv::BrowserDecision decision =
      qv::DecideBrowserNavigation(address, "http://www.quorvane.example/", "Sea Glass");
  // A rewrite stays on the site and carries the mark once; nothing else is
  // opened in the window unless it is local or already marked.
  if (decision.step == qv::BrowserStep::kRewrite) {
    FuzzCheck(qv::SameWebSite(decision.address, "http://www.quorvane.example/"));
    const qv::BrowserDecision again =
        qv::DecideBrowserNavigation(decision.address, "http://www.quorvane.example/", "Sea Glass");
    FuzzCheck(again.step == qv::BrowserStep::kShow);
  }
  if (decision.step == qv::BrowserStep::kViewPgn) FuzzCheck(decision.gameId >= -1);
  return 0;
}
