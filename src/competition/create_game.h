// The settings of the Create game and Get game windows without the windows:
// the stored settings strings, the game modes and time-control kinds, the
// checks before a session is created and the arguments it is created with.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "competition/session_row.h"

namespace qv {

struct VariantEntry {
  std::int32_t type;
  const char* name;
};
inline constexpr int kVariantTableSize = 16;
extern const std::array<VariantEntry, kVariantTableSize> kVariantTable;
// The table index of a variant type, or -1.
int VariantIndexOfType(int type);

struct CreateGameSettings {
  std::uint32_t flags = kKindFischer;
  std::int32_t minutes = 5;
  std::int32_t bonus = 3;
  std::int32_t spectatorLimit = 10;
  std::int32_t colour = 0;  // 0 White, 1 Black
  std::int32_t chatMode = 0;
  std::int32_t variantIndex = 0;  // 0 none, i: table entry i - 1
  bool operator==(const CreateGameSettings&) const = default;
};

// "default_chall": private, flags, minutes, bonus, colour, spectator limit,
// chat mode, variant index. Reading keeps the flags' low 16 bits and the
// colour's low 8 bits; a text that is not eight numbers is no value.
std::string FormatCreateGameDefaults(const CreateGameSettings& settings, bool isPrivate);
bool ParseCreateGameDefaults(std::string_view text, CreateGameSettings& settings, bool& isPrivate);

// "default_getgame": mode, game type, wantsWhite (low 8 bits), variant type.
std::string FormatGetGameDefaults(const GetGameChoice& choice);
bool ParseGetGameDefaults(std::string_view text, GetGameChoice& choice);

// The Get game window's type and variant choices: any type but Variant
// drops the wanted variant; a variant index picks its table entry's type.
void SetGetGameType(GetGameChoice& choice, int gameType);
void SetGetGameVariant(GetGameChoice& choice, int variantIndex);

inline constexpr std::uint32_t kModeTraining = 0;
inline constexpr std::uint32_t kModeExpert = kSessionRated;
inline constexpr std::uint32_t kModeTeaching = kSessionLesson;
// The mode's effect on the settings: teaching drops the rating and the
// variant; expert leaves no infinite or per-move time (Minutes/Game instead).
void ApplyGameMode(CreateGameSettings& settings, std::uint32_t mode);
// The low six bits of the flags become the kind.
void SelectTimeKind(CreateGameSettings& settings, std::uint32_t kind);
// A variant choice sets or clears the variant flag.
void ChooseVariant(CreateGameSettings& settings, int variantIndex);
// The highest spectator limit: maximum players - 2, one more for a lesson.
int MaxSpectatorLimit(int maxPlayerNumber, bool lesson);
// The spin range of the minutes field for a kind: seconds kinds start at 5.
int MinimumOfTimeField(std::uint32_t kind);

// The text id of the first check that fails, or 0: 1321 base time, 1322
// bonus or moves, 49252 spectator limit.
inline constexpr int kTextBadBaseTime = 1321;
inline constexpr int kTextBadBonusTime = 1322;
inline constexpr int kTextBadSpectators = 49252;
int CheckCreateGameSettings(const CreateGameSettings& settings, int maxPlayerNumber);
const char* CreateGameProblemText(int textId);

// What `CreateGameSession` is called with for these settings.
CreateSessionArgs CreateGameSessionArgs(const CreateGameSettings& settings, bool isPrivate);

}  // namespace qv
