#include "help_source.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "reference/encyclopedia_index.h"

namespace qv::tools {
namespace {

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The first word of a line and the rest after its blanks.
std::pair<std::string, std::string> SplitWord(const std::string& line) {
  const std::size_t blank = line.find_first_of(" \t");
  if (blank == std::string::npos) return {line, {}};
  return {line.substr(0, blank), Trim(line.substr(blank))};
}

bool ParseId(const std::string& text, int& id) {
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  id = std::stoi(text);
  return true;
}

std::string LineError(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// Paragraphs gathered from text lines: a blank line closes one. Without a
// place to go (after a title or a command), text is refused.
class ParagraphCollector {
 public:
  explicit ParagraphCollector(std::vector<std::string>* out) : out_(out) {}
  bool Add(const std::string& line) {
    if (line.empty()) {
      open_ = false;
    } else if (out_ == nullptr) {
      return false;
    } else if (open_) {
      out_->back() += " " + line;
    } else {
      out_->push_back(line);
      open_ = true;
    }
    return true;
  }

 private:
  std::vector<std::string>* out_;
  bool open_ = false;
};

const ManualMenuText* FindMenuText(const ManualSource& source, int id) {
  for (const ManualMenuText& menu : source.menus)
    if (menu.menu == id) return &menu;
  return nullptr;
}

class ManualWriter {
 public:
  ManualWriter(const ManualSource& source, const MenuFile& menus, std::string& html,
               std::vector<ManualHeading>& headings)
      : source_(source), menus_(menus), html_(html), headings_(headings) {}

  bool Write(std::string& error) {
    for (const ManualChapter& chapter : source_.chapters) {
      Heading(1, chapter.title);
      Text(chapter.paragraphs);
      for (const ManualSection& room : chapter.rooms) {
        Heading(2, room.title);
        Text(room.paragraphs);
      }
      if (chapter.menus && !WriteMenus(error)) return false;
    }
    for (const auto& [name, text] : source_.commands) {
      if (used_.count(name) == 0) {
        error = "command " + name + " is described but in no menu";
        return false;
      }
    }
    return true;
  }

 private:
  void Heading(int level, const std::string& title) {
    const std::string anchor = "h" + std::to_string(headings_.size());
    headings_.push_back({level, title, anchor});
    const std::string tag = "h" + std::to_string(level);
    html_ +=
        "<" + tag + "><a name=\"" + anchor + "\"></a>" + HtmlEscape(title) + "</" + tag + ">\n";
  }

  void Text(const std::vector<std::string>& paragraphs) {
    for (const std::string& paragraph : paragraphs)
      html_ += "<p>" + HtmlEscape(paragraph) + "</p>\n";
  }

  bool WriteMenus(std::string& error) {
    for (const MenuBar& bar : menus_.menus) {
      const ManualMenuText* text = FindMenuText(source_, bar.id);
      if (text == nullptr) {
        error = "menu " + std::to_string(bar.id) + " is not described";
        return false;
      }
      const auto keys = menus_.keys.find(text->keys);
      keys_ = keys == menus_.keys.end() ? nullptr : &keys->second;
      Heading(2, text->title);
      Text(text->paragraphs);
      for (const MenuEntry& popup : bar.popups) {
        if (popup.kind != MenuEntry::kPopup) continue;
        Heading(3, PlainMenuText(popup.text));
        if (!WriteEntries(popup.entries, 0, error)) return false;
      }
    }
    return true;
  }

  bool WriteEntries(const std::vector<MenuEntry>& entries, int depth, std::string& error) {
    // Qt's HTML takes margins in the device's dots only; the manual is laid
    // out at 300 dots an inch, so this is 5 mm a level.
    const std::string indent =
        depth == 0 ? "<p>" : "<p style=\"margin-left:" + std::to_string(depth * 60) + "px\">";
    for (const MenuEntry& entry : entries) {
      if (entry.kind == MenuEntry::kSeparator) continue;
      if (entry.kind == MenuEntry::kPopup) {
        html_ += indent + "<b>" + HtmlEscape(PlainMenuText(entry.text)) + "</b>:</p>\n";
        if (!WriteEntries(entry.entries, depth + 1, error)) return false;
        continue;
      }
      const auto described = source_.commands.find(entry.command);
      if (described == source_.commands.end()) {
        error = "command " + entry.command + " (\"" + PlainMenuText(entry.text) +
                "\") is not described";
        return false;
      }
      used_.insert(entry.command);
      html_ += indent + "<b>" + HtmlEscape(PlainMenuText(entry.text)) + "</b>";
      if (keys_ != nullptr) {
        const auto key = keys_->find(entry.command);
        if (key != keys_->end()) html_ += " (" + HtmlEscape(key->second) + ")";
      }
      html_ += " \xE2\x80\x93 " + HtmlEscape(described->second) + "</p>\n";
    }
    return true;
  }

  const ManualSource& source_;
  const MenuFile& menus_;
  std::string& html_;
  std::vector<ManualHeading>& headings_;
  const std::map<std::string, std::string>* keys_ = nullptr;
  std::set<std::string> used_;
};

// The letter a glossary term is filed under.
char Initial(const std::string& title) {
  for (char c : title) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return c;
  }
  return '#';
}

}  // namespace

std::string PlainMenuText(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      plain += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      plain += '&';
      ++i;
    }
  }
  return plain;
}

bool ReadManualSource(std::istream& in, ManualSource& out, std::string& error) {
  out = {};
  std::string raw;
  int number = 0;
  ParagraphCollector text(nullptr);
  std::string* command = nullptr;
  while (std::getline(in, raw)) {
    ++number;
    const std::string line = Trim(raw);
    if (!line.empty() && line[0] == '#') continue;
    if (command != nullptr) {
      if (line.empty() || line[0] == '[' || line[0] == '=') {
        if (command->empty()) return error = LineError(number - 1, "a command without text"), false;
        command = nullptr;
      } else {
        *command += (command->empty() ? "" : " ") + line;
        continue;
      }
    }
    if (!line.empty() && line[0] == '=') {
      ManualChapter chapter;
      chapter.title = Trim(line.substr(1));
      out.chapters.push_back(chapter);
      text = ParagraphCollector(&out.chapters.back().paragraphs);
      continue;
    }
    if (line.empty() || line[0] != '[') {
      if (!text.Add(line)) return error = LineError(number, "text outside a section"), false;
      continue;
    }
    const std::size_t close = line.find(']');
    if (close == std::string::npos) return error = LineError(number, "no ']'"), false;
    std::istringstream header(line.substr(1, close - 1));
    const std::string rest = Trim(line.substr(close + 1));
    std::string kind;
    header >> kind;
    if (kind == "title") {
      out.title = rest;
      text = ParagraphCollector(nullptr);
    } else if (kind == "rooms" || kind == "menus") {
      ManualChapter chapter;
      chapter.title = rest;
      chapter.menus = kind == "menus";
      out.chapters.push_back(chapter);
      text = ParagraphCollector(&out.chapters.back().paragraphs);
    } else if (kind == "room") {
      if (out.chapters.empty()) return error = LineError(number, "a room before a chapter"), false;
      out.chapters.back().rooms.push_back({rest, {}});
      text = ParagraphCollector(&out.chapters.back().rooms.back().paragraphs);
    } else if (kind == "menu") {
      ManualMenuText menu;
      std::string id, word, keys;
      header >> id >> word >> keys;
      if (!ParseId(id, menu.menu) || word != "keys" || !ParseId(keys, menu.keys) || rest.empty())
        return error = LineError(number, "expected [menu <id> keys <id>] <title>"), false;
      if (FindMenuText(out, menu.menu) != nullptr)
        return error = LineError(number, "menu " + id + " twice"), false;
      menu.title = rest;
      out.menus.push_back(menu);
      text = ParagraphCollector(&out.menus.back().paragraphs);
    } else if (kind == "command") {
      std::string name;
      header >> name;
      if (name.empty() || !rest.empty())
        return error = LineError(number, "expected [command <name>]"), false;
      if (out.commands.count(name) != 0)
        return error = LineError(number, "command " + name + " twice"), false;
      command = &out.commands[name];
      text = ParagraphCollector(nullptr);
    } else {
      return error = LineError(number, "unknown header [" + kind + "]"), false;
    }
  }
  if (command != nullptr && command->empty())
    return error = LineError(number, "a command without text"), false;
  if (out.title.empty()) return error = "no [title]", false;
  return true;
}

bool ReadMenuFile(std::istream& in, MenuFile& out, std::string& error) {
  out = {};
  std::string raw;
  int number = 0;
  std::vector<std::vector<MenuEntry>*> open;  // the menu bar, then its open popups
  std::map<std::string, std::string>* keys = nullptr;
  while (std::getline(in, raw)) {
    ++number;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const auto [word, rest] = SplitWord(line);
    if (keys != nullptr) {
      if (word == "end") {
        keys = nullptr;
      } else if (word == "key") {
        const auto [combination, command] = SplitWord(rest);
        if (command.empty()) return error = LineError(number, "a key without a command"), false;
        keys->emplace(command, combination);
      } else {
        return error = LineError(number, "unexpected '" + word + "' in a key table"), false;
      }
      continue;
    }
    if (open.empty()) {
      int id = 0;
      if (word == "menu" && ParseId(rest, id)) {
        out.menus.push_back({id, {}});
        open.push_back(&out.menus.back().popups);
      } else if (word == "accelerators" && ParseId(rest, id)) {
        keys = &out.keys[id];
      } else {
        return error = LineError(number, "expected menu or accelerators"), false;
      }
      continue;
    }
    if (word == "end") {
      open.pop_back();
    } else if (word == "separator") {
      open.back()->push_back({MenuEntry::kSeparator, {}, {}, {}});
    } else if (word == "popup" && !rest.empty()) {
      open.back()->push_back({MenuEntry::kPopup, {}, rest, {}});
      open.push_back(&open.back()->back().entries);
    } else if (word == "item") {
      const auto [command, itemText] = SplitWord(rest);
      if (itemText.empty()) return error = LineError(number, "an item without text"), false;
      open.back()->push_back({MenuEntry::kItem, command, itemText, {}});
    } else {
      return error = LineError(number, "unexpected '" + line + "'"), false;
    }
  }
  if (!open.empty() || keys != nullptr) return error = "the file ends inside a menu", false;
  return true;
}

bool ManualHtml(const ManualSource& source, const MenuFile& menus, std::string& html,
                std::vector<ManualHeading>& headings, std::string& error) {
  html.clear();
  headings.clear();
  return ManualWriter(source, menus, html, headings).Write(error);
}

std::string GlossaryHtml(const std::vector<EncyclopediaEntry>& entries) {
  std::vector<const EncyclopediaEntry*> terms;
  for (const EncyclopediaEntry& entry : entries)
    if (entry.kind == 'g' || entry.kind == 'o') terms.push_back(&entry);
  std::stable_sort(terms.begin(), terms.end(),
                   [](const auto* a, const auto* b) { return Lower(a->title) < Lower(b->title); });
  std::string letters;
  for (const EncyclopediaEntry* term : terms)
    if (letters.find(Initial(term->title)) == std::string::npos) letters += Initial(term->title);

  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Chess Glossary</title>\n<style>\n"
      "body { font-family: sans-serif; max-width: 46em; margin: 2em auto; padding: 0 1em;"
      " line-height: 1.4; }\n"
      "nav a { margin-right: 0.4em; }\ndt { font-weight: bold; margin-top: 0.8em; }\n"
      "h2 { border-bottom: 1px solid #999; }\n.line { font-style: italic; }\n"
      "</style>\n</head>\n<body>\n<h1>Chess Glossary</h1>\n"
      "<p>The words of chess and the names of the openings, as the encyclopedia uses them.</p>\n"
      "<nav>";
  for (char letter : letters)
    html += std::string("<a href=\"#") + letter + "\">" + letter + "</a>";
  html += "</nav>\n";
  char current = 0;
  for (const EncyclopediaEntry* term : terms) {
    const char letter = Initial(term->title);
    if (letter != current) {
      if (current != 0) html += "</dl>\n";
      html += std::string("<h2 id=\"") + letter + "\">" + letter + "</h2>\n<dl>\n";
      current = letter;
    }
    html += "<dt>" + HtmlEscape(term->title) + "</dt>\n<dd>";
    if (term->kind == 'o')
      html += "<span class=\"line\">" + HtmlEscape(term->eco) + ": " + HtmlEscape(term->line) +
              ".</span> ";
    html += HtmlEscape(Trim(term->text)) + "</dd>\n";
  }
  if (current != 0) html += "</dl>\n";
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace qv::tools
