#include "tournaments/game_script.h"

#include <algorithm>

#include "game/personality.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

constexpr const char* kScript = "Script";
constexpr std::size_t kNameChars = 31;

std::string GameSection(int index) {
  return "Game" + std::to_string(index);
}

int BoundedCount(const ProfileDocument& doc) {
  return std::clamp(doc.GetInt(kScript, "NumGames", 0), 0, kMaxScriptGames);
}

}  // namespace

std::string TournamentScriptPath(const std::string& userFolder) {
  return userFolder + "/tournamentroom2.CSC";
}

bool IsScriptPlayerName(std::string_view name) {
  return name == kScriptUser || IsPlainPersonalityName(name);
}

bool ReadScriptGame(const std::string& path, int index, ScriptGame& out) {
  ProfileDocument doc;
  doc.Load(path);
  out = ScriptGame{};
  out.type = doc.GetInt(kScript, "Type", 1);
  out.index = index;
  out.timeKind = doc.GetInt(kScript, "TimeType", 4);
  out.baseTime = doc.GetInt(kScript, "BaseTime", 10);
  out.bonusTime = doc.GetInt(kScript, "BonusTime", 0);
  const std::string section = GameSection(index);
  out.result = doc.GetInt(section, "Result", 0);
  out.white = doc.GetString(section, "White", kScriptUser, kNameChars);
  out.black = doc.GetString(section, "Black", kScriptUser, kNameChars);
  return IsScriptPlayerName(out.white) && IsScriptPlayerName(out.black);
}

int ScriptGameCount(const std::string& path) {
  ProfileDocument doc;
  doc.Load(path);
  return BoundedCount(doc);
}

bool ReadScriptGameAt(const std::string& path, int index, ScriptGame& out) {
  const int count = ScriptGameCount(path);
  if (count == 0 || count < index) return false;
  return ReadScriptGame(path, index, out);
}

bool ReadNextScriptGame(const std::string& path, ScriptGame& out) {
  ProfileDocument doc;
  if (!doc.Load(path)) return false;
  const int count = BoundedCount(doc);
  for (int i = 0; i < count; ++i)
    if (doc.GetInt(GameSection(i), "Result", 0) == 0) return ReadScriptGame(path, i, out);
  return false;
}

bool WriteScriptResult(const std::string& path, int index, int result) {
  return WriteProfileInt(path, GameSection(index), "Result", result);
}

bool WriteNextScriptResult(const std::string& path, int result) {
  ProfileDocument doc;
  if (!doc.Load(path)) return false;
  const int count = BoundedCount(doc);
  for (int i = 0; i < count; ++i) {
    if (doc.GetInt(GameSection(i), "Result", 0) != 0) continue;
    return doc.WriteInt(GameSection(i), "Result", result) && doc.Save(path);
  }
  return false;
}

bool WriteScriptHeader(const std::string& path, int type, int timeKind, int base, int bonus) {
  return WriteProfileInt(path, kScript, "Type", type) &&
         WriteProfileInt(path, kScript, "NumGames", 0) &&
         WriteProfileInt(path, kScript, "TimeType", timeKind) &&
         WriteProfileInt(path, kScript, "BaseTime", base) &&
         WriteProfileInt(path, kScript, "BonusTime", bonus);
}

bool AppendScriptGame(const std::string& path, std::string_view white, std::string_view black) {
  if (path.empty() || !IsScriptPlayerName(white) || !IsScriptPlayerName(black)) return false;
  ProfileDocument doc;
  doc.Load(path);
  int index = 0;
  while (index < kMaxScriptGames &&
         doc.GetString(GameSection(index), "White", kScriptUser, kNameChars) != kScriptUser)
    ++index;
  if (index >= kMaxScriptGames) return false;
  return doc.WriteString(GameSection(index), "White", white) &&
         doc.WriteString(GameSection(index), "Black", black) &&
         doc.WriteInt(kScript, "NumGames", index + 1) && doc.Save(path);
}

bool WriteTournamentScript(const std::string& path, const Tournament& t) {
  ProfileDocument doc;
  doc.Load(path);
  doc.WriteString(kScript, "Type", "1");
  doc.WriteInt(kScript, "TimeType", t.record.timeControlKind);
  doc.WriteInt(kScript, "BaseTime", t.record.baseTime);
  doc.WriteInt(kScript, "BonusTime", t.record.secondValue);
  int count = 0;
  while (count < kMaxScriptGames && doc.GetString(GameSection(count), "White", "X", 80) != "X")
    ++count;
  int next = count;
  for (const TournamentPairing& pairing : t.pairings) {
    const TournamentPlayer* w = FindTournamentPlayer(t, pairing.white);
    const TournamentPlayer* b = FindTournamentPlayer(t, pairing.black);
    if (!pairing.IsPaired() || w == nullptr || b == nullptr) continue;
    if (next >= kMaxScriptGames) return false;
    // The user plays as "USER": a user's name would be read as a personality.
    doc.WriteString(GameSection(next), "White", w->IsComputer() ? w->Name() : kScriptUser);
    doc.WriteString(GameSection(next), "Black", b->IsComputer() ? b->Name() : kScriptUser);
    ++next;
  }
  doc.WriteInt(kScript, "NumGames", next);
  return doc.Save(path);
}

}  // namespace qv
