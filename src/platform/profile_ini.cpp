#include "platform/profile_ini.h"

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/native_path.h"
#include "platform/text_encoding.h"

namespace qv {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

enum class LineKind { kBlank, kComment, kSection, kKey, kBareKey };

struct Line {
  std::string raw;  // without its line end
  LineKind kind = LineKind::kBlank;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed
};

Line ParseLine(std::string raw) {
  Line line;
  std::string_view text = Trim(raw);
  if (text.empty()) {
    line.kind = LineKind::kBlank;
  } else if (text.front() == ';') {
    line.kind = LineKind::kComment;
  } else if (text.front() == '[' && text.rfind(']') != std::string_view::npos) {
    line.kind = LineKind::kSection;
    line.name = std::string(Trim(text.substr(1, text.rfind(']') - 1)));
  } else if (std::string_view::size_type eq = text.find('='); eq != std::string_view::npos) {
    line.kind = LineKind::kKey;
    line.name = std::string(Trim(text.substr(0, eq)));
    line.value = std::string(Trim(text.substr(eq + 1)));
  } else {
    // Also a "[section" without its bracket: a key line without a value.
    line.kind = LineKind::kBareKey;
    line.name = std::string(text);
  }
  line.raw = std::move(raw);
  return line;
}

// The caller's buffer holds maxChars characters of the file's 8-bit text.
std::string Limit(std::string_view text, std::size_t maxChars) {
  return FitFileText(text, maxChars);
}

std::string DefaultText(std::string_view defaultValue, std::size_t maxChars) {
  while (!defaultValue.empty() && defaultValue.back() == ' ')
    defaultValue.remove_suffix(1);
  return Limit(defaultValue, maxChars);
}

}  // namespace

struct ProfileDocument::Impl {
  std::vector<Line> lines;
  std::string eol = "\r\n";
  bool endsWithEol = true;

  long FindSection(std::string_view section) const {
    std::string_view wanted = Trim(section);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].kind == LineKind::kSection && EqualsNoCase(lines[i].name, wanted)) {
        return static_cast<long>(i);
      }
    }
    return -1;
  }

  // One past the last line of the section whose header is at header.
  std::size_t SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines.size() && lines[i].kind != LineKind::kSection)
      ++i;
    return i;
  }

  long FindKey(std::size_t header, std::string_view key) const {
    std::string_view wanted = Trim(key);
    std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
      const Line& line = lines[i];
      if ((line.kind == LineKind::kKey || line.kind == LineKind::kBareKey) &&
          EqualsNoCase(line.name, wanted)) {
        return static_cast<long>(i);
      }
    }
    return -1;
  }

  const std::string* LookUp(std::string_view section, std::string_view key) const {
    long header = FindSection(section);
    if (header < 0) return nullptr;
    long at = FindKey(static_cast<std::size_t>(header), key);
    if (at < 0) return nullptr;
    const Line& line = lines[static_cast<std::size_t>(at)];
    return line.kind == LineKind::kKey ? &line.value : nullptr;
  }
};

ProfileDocument::ProfileDocument() : impl_(new Impl) {}
ProfileDocument::~ProfileDocument() {
  delete impl_;
}
ProfileDocument::ProfileDocument(ProfileDocument&& other) noexcept
    : impl_(std::exchange(other.impl_, new Impl)) {}
ProfileDocument& ProfileDocument::operator=(ProfileDocument&& other) noexcept {
  std::swap(impl_, other.impl_);
  return *this;
}

bool ProfileDocument::Load(const std::string& file) {
  *impl_ = Impl{};
  std::string bytes;
  if (!ReadWholeFile(ResolvePathCase(file), bytes)) return false;
  std::string::size_type firstLf = bytes.find('\n');
  if (firstLf != std::string::npos) {
    impl_->eol = (firstLf > 0 && bytes[firstLf - 1] == '\r') ? "\r\n" : "\n";
  }
  impl_->endsWithEol = bytes.empty() || bytes.back() == '\n';
  std::string::size_type pos = 0;
  while (pos < bytes.size()) {
    std::string::size_type lf = bytes.find('\n', pos);
    std::string::size_type end = lf == std::string::npos ? bytes.size() : lf;
    std::string raw = bytes.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    impl_->lines.push_back(ParseLine(std::move(raw)));
    pos = end + 1;
  }
  return true;
}

bool ProfileDocument::Save(const std::string& file) const {
  std::string out;
  for (std::size_t i = 0; i < impl_->lines.size(); ++i) {
    out += impl_->lines[i].raw;
    if (i + 1 < impl_->lines.size() || impl_->endsWithEol) out += impl_->eol;
  }
  return WriteFileAtomic(ResolvePathCase(file), out);
}

std::string ProfileDocument::GetString(std::string_view section, std::string_view key,
                                       std::string_view defaultValue, std::size_t maxChars) const {
  const std::string* value = impl_->LookUp(section, key);
  if (value == nullptr) return DefaultText(defaultValue, maxChars);
  std::string text = *value;
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  return Limit(FromFileText(text), maxChars);
}

int ProfileDocument::GetInt(std::string_view section, std::string_view key,
                            int defaultValue) const {
  const std::string* value = impl_->LookUp(section, key);
  if (value == nullptr || value->empty()) return defaultValue;
  return ParseProfileInt(*value);
}

bool ProfileDocument::WriteString(std::string_view section, std::string_view key,
                                  std::string_view value) {
  std::string keyName(Trim(key));
  std::string sectionName(Trim(section));
  if (keyName.empty() || sectionName.empty()) return false;
  // A line end in the value would split the line.
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  const std::string stored = ToFileText(value);
  std::vector<Line>& lines = impl_->lines;
  long header = impl_->FindSection(sectionName);
  if (header < 0) {
    if (!lines.empty() && lines.back().kind != LineKind::kBlank) lines.push_back(ParseLine(""));
    lines.push_back(ParseLine("[" + sectionName + "]"));
    lines.push_back(ParseLine(keyName + "=" + stored));
    impl_->endsWithEol = true;
    return true;
  }
  long at = impl_->FindKey(static_cast<std::size_t>(header), keyName);
  if (at >= 0) {
    Line& line = lines[static_cast<std::size_t>(at)];
    line = ParseLine(line.name + "=" + stored);
    return true;
  }
  // After the section's last non-blank line, so that a blank separator stays last.
  std::size_t insertAt = impl_->SectionEnd(static_cast<std::size_t>(header));
  while (insertAt > static_cast<std::size_t>(header) + 1 &&
         lines[insertAt - 1].kind == LineKind::kBlank) {
    --insertAt;
  }
  if (insertAt == lines.size()) impl_->endsWithEol = true;
  lines.insert(lines.begin() + static_cast<long>(insertAt), ParseLine(keyName + "=" + stored));
  return true;
}

bool ProfileDocument::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

void ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
  long header = impl_->FindSection(section);
  if (header < 0) return;
  long at = impl_->FindKey(static_cast<std::size_t>(header), key);
  if (at >= 0) impl_->lines.erase(impl_->lines.begin() + at);
}

void ProfileDocument::DeleteSection(std::string_view section) {
  long header = impl_->FindSection(section);
  if (header < 0) return;
  std::size_t end = impl_->SectionEnd(static_cast<std::size_t>(header));
  impl_->lines.erase(impl_->lines.begin() + header, impl_->lines.begin() + static_cast<long>(end));
}

std::vector<std::string> ProfileDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : impl_->lines) {
    if (line.kind == LineKind::kSection) names.push_back(line.name);
  }
  return names;
}

std::vector<std::string> ProfileDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  long header = impl_->FindSection(section);
  if (header < 0) return names;
  std::size_t end = impl_->SectionEnd(static_cast<std::size_t>(header));
  for (std::size_t i = static_cast<std::size_t>(header) + 1; i < end; ++i) {
    const Line& line = impl_->lines[i];
    if (line.kind == LineKind::kKey || line.kind == LineKind::kBareKey) names.push_back(line.name);
  }
  return names;
}

int ParseProfileInt(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;  // saturates at the 32-bit word
  }
  std::uint32_t word = static_cast<std::uint32_t>(value);
  if (negative) word = 0u - word;
  return static_cast<int>(word);
}

std::string GetProfileString(const std::string& file, std::string_view section,
                             std::string_view key, std::string_view defaultValue,
                             std::size_t maxChars) {
  ProfileDocument doc;
  doc.Load(file);
  return doc.GetString(section, key, defaultValue, maxChars);
}

int GetProfileInt(const std::string& file, std::string_view section, std::string_view key,
                  int defaultValue) {
  ProfileDocument doc;
  doc.Load(file);
  return doc.GetInt(section, key, defaultValue);
}

bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value) {
  ProfileDocument doc;
  // A file that exists but does not read is never replaced by a one-key file.
  if (!doc.Load(file) && ::access(ResolvePathCase(file).c_str(), F_OK) == 0) return false;
  return doc.WriteString(section, key, value) && doc.Save(file);
}

bool WriteProfileInt(const std::string& file, std::string_view section, std::string_view key,
                     int value) {
  return WriteProfileString(file, section, key, std::to_string(value));
}

bool DeleteProfileKey(const std::string& file, std::string_view section, std::string_view key) {
  ProfileDocument doc;
  if (!doc.Load(file)) return true;
  doc.DeleteKey(section, key);
  return doc.Save(file);
}

bool DeleteProfileSection(const std::string& file, std::string_view section) {
  ProfileDocument doc;
  if (!doc.Load(file)) return true;
  doc.DeleteSection(section);
  return doc.Save(file);
}

std::vector<std::string> ProfileSectionNames(const std::string& file) {
  ProfileDocument doc;
  doc.Load(file);
  return doc.SectionNames();
}

std::vector<std::string> ProfileKeyNames(const std::string& file, std::string_view section) {
  ProfileDocument doc;
  doc.Load(file);
  return doc.KeyNames(section);
}

}  // namespace qv
