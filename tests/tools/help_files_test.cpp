// The manual and the chess glossary the build makes: the manual names every
// room and every menu, drop-down and command of the program's menu file, the
// glossary holds every term and opening of the encyclopedia in alphabetical
// order; and the tool refusing a menu or a command its text does not describe.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "help_source.h"
#include "reference/encyclopedia_index.h"

namespace qv::tools {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs of blanks and line ends as one blank, so that wrapped lines compare.
std::string Squeeze(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

bool HavePdfToText() {
  return std::system("pdftotext -v >/dev/null 2>&1") == 0;
}

std::string PdfText(const std::string& pdf) {
  const std::string text = ::testing::TempDir() + "manual.txt";
  const std::string command = "pdftotext -enc UTF-8 '" + pdf + "' '" + text + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::string out = ReadAll(text);
  std::remove(text.c_str());
  return out;
}

MenuFile ShippedMenus() {
  std::ifstream in(QV_MENUS, std::ios::binary);
  MenuFile menus;
  std::string error;
  EXPECT_TRUE(ReadMenuFile(in, menus, error)) << error;
  return menus;
}

void VisitEntries(const std::vector<MenuEntry>& entries,
                  const std::function<void(const MenuEntry&)>& visit) {
  for (const MenuEntry& entry : entries) {
    visit(entry);
    VisitEntries(entry.entries, visit);
  }
}

TEST(HelpFiles, TheManualNamesEveryRoomAndEveryMenuWithItsCommands) {
  if (!HavePdfToText()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const std::string text = Squeeze(PdfText(QV_MANUAL));
  EXPECT_NE(text.find("Quorvane\xC2\xAE Tidewater Edition Manual"), std::string::npos);
  EXPECT_NE(text.find("Contents"), std::string::npos);
  for (const char* room :
       {"Lobby", "Game Room", "Ranked Play", "Set-up Position", "Tournaments", "Online",
        "Online Game", "LAN", "LAN Game", "Academy", "Famous Games", "Database", "Library",
        "Encyclopedia", "Kids Room", "Puzzles", "Mini Games", "Kids Academy"})
    EXPECT_NE(text.find(room), std::string::npos) << room;

  const MenuFile menus = ShippedMenus();
  ASSERT_GE(menus.menus.size(), 14u);
  std::set<std::string> missing;
  for (const MenuBar& bar : menus.menus) {
    VisitEntries(bar.popups, [&](const MenuEntry& entry) {
      if (entry.kind == MenuEntry::kSeparator) return;
      const std::string name = Squeeze(PlainMenuText(entry.text));
      if (text.find(name) == std::string::npos) missing.insert(name);
    });
  }
  EXPECT_TRUE(missing.empty()) << "first missing: " << *missing.begin();

  // Every menu's heading, and the text of the commands that open the help.
  std::ifstream source(QV_MANUAL_SOURCE, std::ios::binary);
  ManualSource manual;
  std::string error;
  ASSERT_TRUE(ReadManualSource(source, manual, error)) << error;
  for (const ManualMenuText& menu : manual.menus)
    EXPECT_NE(text.find(Squeeze(menu.title)), std::string::npos) << menu.menu;
  for (const char* command : {"kCommandHelpContents", "kCommandGlossary"})
    EXPECT_NE(text.find(Squeeze(manual.commands.at(command))), std::string::npos) << command;
}

TEST(HelpFiles, TheGlossaryHoldsEveryTermAndOpeningInAlphabeticalOrder) {
  std::ifstream in(QV_ENCYCLOPEDIA_SOURCE, std::ios::binary);
  std::vector<EncyclopediaEntry> entries;
  std::string error;
  ASSERT_TRUE(ReadEncyclopediaSource(in, entries, error)) << error;
  std::multiset<std::string> expected;
  for (const EncyclopediaEntry& entry : entries)
    if (entry.kind == 'g' || entry.kind == 'o') expected.insert(HtmlEscape(entry.title));
  ASSERT_GT(expected.size(), 200u);

  const std::string html = ReadAll(QV_GLOSSARY);
  std::vector<std::string> terms;
  for (std::size_t at = html.find("<dt>"); at != std::string::npos;
       at = html.find("<dt>", at + 1)) {
    const std::size_t end = html.find("</dt>", at);
    ASSERT_NE(end, std::string::npos);
    terms.push_back(html.substr(at + 4, end - at - 4));
  }
  EXPECT_EQ(std::multiset<std::string>(terms.begin(), terms.end()), expected);
  auto lower = [](std::string text) {
    for (char& c : text)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  for (std::size_t i = 1; i < terms.size(); ++i)
    EXPECT_LE(lower(terms[i - 1]), lower(terms[i])) << terms[i - 1] << " / " << terms[i];
  // An opening gives its codes and main line with its text.
  EXPECT_NE(html.find("<dt>Albin Countergambit</dt>\n<dd><span class=\"line\">D08-D09: "
                      "1.d4 d5 2.c4 e5.</span> "),
            std::string::npos);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
}

// A small manual over a small menu file.
bool Build(const std::string& manualText, const std::string& menuText, std::string& html,
           std::string& error) {
  std::istringstream manualIn(manualText), menuIn(menuText);
  ManualSource manual;
  MenuFile menus;
  std::vector<ManualHeading> headings;
  return ReadManualSource(manualIn, manual, error) && ReadMenuFile(menuIn, menus, error) &&
         ManualHtml(manual, menus, html, headings, error);
}

constexpr const char* kMenus =
    "menu 7\npopup &File\n  item kOpen &Open...\n  separator\n  popup &Recent\n"
    "    item kFirst &First && Best\n  end\nend\nend\n"
    "accelerators 8\n  key Ctrl+O kOpen\nend\n";

TEST(HelpFiles, TheManualIsRefusedWhenItFallsBehindTheMenus) {
  const std::string head = "[title] T\n[menus] Menus\n[menu 7 keys 8] Seven\nIntro.\n";
  const std::string open = "[command kOpen]\nOpens.\n";
  const std::string first = "[command kFirst]\nThe first\none.\n";
  std::string html, error;
  ASSERT_TRUE(Build(head + open + first, kMenus, html, error)) << error;
  EXPECT_NE(html.find("<h2><a name=\"h1\"></a>Seven</h2>\n<p>Intro.</p>"), std::string::npos);
  EXPECT_NE(html.find("<b>Open...</b> (Ctrl+O) \xE2\x80\x93 Opens.</p>"), std::string::npos);
  EXPECT_NE(html.find("<b>First &amp; Best</b> \xE2\x80\x93 The first one.</p>"),
            std::string::npos);

  const struct {
    std::string manual;
    const char* error;
  } kBad[] = {
      {head + open, "command kFirst (\"First & Best\") is not described"},
      {head + open + first + "[command kGone]\nGone.\n", "command kGone is described but in no"},
      {"[title] T\n[menus] Menus\n" + open + first, "menu 7 is not described"},
      {head + open + first + "[menu 7 keys 8] Again\n", "line 10: menu 7 twice"},
      {head + "[command kOpen]\n\n", "line 5: a command without text"},
      {head + open + "\nStray text.\n", "line 8: text outside a section"},
      {"[title] T\n[chapter] X\n", "line 2: unknown header [chapter]"},
      {"[title] T\n[menu x keys 8] X\n", "line 2: expected [menu <id> keys <id>]"},
      {"= Chapter\n", "no [title]"},
  };
  for (const auto& bad : kBad) {
    EXPECT_FALSE(Build(bad.manual, kMenus, html, error)) << bad.manual;
    EXPECT_EQ(error.rfind(bad.error, 0), 0u) << bad.manual << " -> " << error;
  }
  EXPECT_FALSE(Build(head + open + first, "menu 7\npopup &File\n", html, error));
  EXPECT_EQ(error, "the file ends inside a menu");
}

TEST(HelpFiles, MenuTextsLoseTheirMnemonicMarks) {
  const struct {
    const char* text;
    const char* plain;
  } kCases[] = {{"&Contents", "Contents"},
                {"Sol&ve puzzle", "Solve puzzle"},
                {"Move List (w/ &Tabs)", "Move List (w/ Tabs)"},
                {"Q&&A", "Q&A"},
                {"End&", "End"}};
  for (const auto& entry : kCases)
    EXPECT_EQ(PlainMenuText(entry.text), entry.plain) << entry.text;
}

}  // namespace
}  // namespace qv::tools
