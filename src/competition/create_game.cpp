/*
 * Holds the rules for a new or wanted game: reads and writes the settings as comma-separated text,
 * applies the choices made in the windows, checks them and turns them into session arguments. One
 * flags word holds both the time kind, under kTimeKindMask, and session bits such as rated, lesson
 * and variant, so a choice masks out just its own part. CheckCreateGameSettings has to run before
 * CreateGameSessionArgs, which copies the numbers without testing them.
 */
#include "competition/create_game.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace qv {

// Ordered by name, so position and type differ. Create-game settings store the position plus one,
// Get game settings the type: reordering the rows changes what stored create-game texts mean.
const std::array<VariantEntry, kVariantTableSize> kVariantTable = {{
    {4, "Balanced Bishops Shuffle"},
    {7, "Balanced Marseillais"},
    {6, "Classic Marseillais"},
    {13, "Crazyhouse"},
    {5, "Fischer Random Chess"},
    {16, "Kriegspiel"},
    {1, "Limited Shuffle"},
    {3, "Pieces Shuffle"},
    {11, "Pocket Knight(2 Knights)"},
    {12, "Pocket Knight(3 Knights)"},
    {10, "Progressive(English)"},
    {8, "Progressive(Italian)"},
    {9, "Progressive(Scottish)"},
    {14, "Replacement"},
    {2, "Shuffle"},
    {15, "Three Checks"},
}};

namespace {

// Comma-separated decimal fields, exactly count of them; each fits 32 bits
// (unsigned fields wrap no negative text into a large value).
bool SplitSettingNumbers(std::string_view text, std::size_t count, const bool* isSigned,
                         std::vector<long long>& out) {
  out.clear();
  while (true) {
    const auto comma = text.find(',');
    const std::string_view field = text.substr(0, comma);
    // An empty field covers both empty text and a trailing comma, as in "1,2,". The count test
    // also keeps the isSigned lookup below inside its array.
    if (field.empty() || out.size() == count) return false;
    long long value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars stops at the first character it can't use, so "5x" gives 5 and is refused for the
    // "x" left over.
    if (error != std::errc{} || end != field.data() + field.size()) return false;
    const bool signedField = isSigned[out.size()];
    if (signedField ? (value < INT32_MIN || value > INT32_MAX) : (value < 0 || value > UINT32_MAX))
      return false;
    out.push_back(value);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out.size() == count;
}

bool IsSecondsKind(std::uint32_t kind) {
  return kind == kKindHourglass || kind == kKindSecondsPerMove;
}

}  // namespace

int VariantIndexOfType(int type) {
  for (int i = 0; i < kVariantTableSize; ++i) {
    if (kVariantTable[static_cast<std::size_t>(i)].type == type) return i;
  }
  return -1;
}

std::string FormatCreateGameDefaults(const CreateGameSettings& s, bool isPrivate) {
  char text[128];
  // Negative numbers go out in their unsigned 32-bit form, -1 as 4294967295, and
  // ParseCreateGameDefaults casts them back. The longest possible text is 79 characters, within
  // both this buffer and the 99 the parser accepts.
  std::snprintf(text, sizeof text, "%u,%u,%u,%u,%u,%u,%u,%d", isPrivate ? 1u : 0u, s.flags,
                static_cast<unsigned>(s.minutes), static_cast<unsigned>(s.bonus),
                static_cast<unsigned>(s.colour), static_cast<unsigned>(s.spectatorLimit),
                static_cast<unsigned>(s.chatMode), s.variantIndex);
  return text;
}

bool ParseCreateGameDefaults(std::string_view text, CreateGameSettings& settings, bool& isPrivate) {
  static constexpr bool kSigned[8] = {false, false, false, false, false, false, false, true};
  std::vector<long long> v;
  // All eight fields are read before the first assignment, so a refused text leaves the caller's
  // settings and isPrivate as they were.
  if (text.size() > 99 || !SplitSettingNumbers(text, 8, kSigned, v)) return false;
  isPrivate = v[0] != 0;
  settings.flags = static_cast<std::uint32_t>(v[1]) & 0xFFFF;
  settings.minutes = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[2]));
  settings.bonus = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[3]));
  settings.colour = static_cast<std::int32_t>(v[4] & 0xFF);
  settings.spectatorLimit = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[5]));
  settings.chatMode = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[6]));
  settings.variantIndex = static_cast<std::int32_t>(v[7]);
  return true;
}

std::string FormatGetGameDefaults(const GetGameChoice& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%u,%u,%u,%d", static_cast<unsigned>(c.mode),
                static_cast<unsigned>(c.gameType), static_cast<unsigned>(c.wantsWhite),
                c.variantType);
  return text;
}

bool ParseGetGameDefaults(std::string_view text, GetGameChoice& choice) {
  static constexpr bool kSigned[4] = {false, false, false, true};
  std::vector<long long> v;
  if (text.size() > 99 || !SplitSettingNumbers(text, 4, kSigned, v)) return false;
  choice.mode = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[0]));
  choice.gameType = static_cast<std::int32_t>(static_cast<std::uint32_t>(v[1]));
  choice.wantsWhite = static_cast<std::int32_t>(v[2] & 0xFF);
  choice.variantType = static_cast<std::int32_t>(v[3]);
  return true;
}

void SetGetGameType(GetGameChoice& choice, int gameType) {
  choice.gameType = gameType;
  if (gameType != kCategoryVariants) choice.variantType = 0;
}

void SetGetGameVariant(GetGameChoice& choice, int variantIndex) {
  // The index is the table position itself, 0 being the first row, unlike
  // CreateGameSettings::variantIndex, where 0 is no variant. An index outside the table keeps the
  // earlier choice.
  if (variantIndex < 0 || variantIndex >= kVariantTableSize) return;
  choice.variantType = kVariantTable[static_cast<std::size_t>(variantIndex)].type;
}

void ApplyGameMode(CreateGameSettings& settings, std::uint32_t mode) {
  if (mode == kModeTeaching) {
    settings.flags = (settings.flags & ~kSessionRated) | kSessionLesson;
    // Index and flag are cleared together, the same pairing ChooseVariant keeps.
    settings.variantIndex = 0;
    settings.flags &= ~kSessionVariant;
  } else if (mode == kModeExpert) {
    const std::uint32_t kind = settings.flags & kTimeKindMask;
    // Just the kind is replaced; minutes and bonus keep their numbers, and so does a chosen
    // variant.
    if (kind == kKindInfinite || kind == kKindSecondsPerMove)
      SelectTimeKind(settings, kKindMinutesPerGame);
    settings.flags = (settings.flags & ~kSessionLesson) | kSessionRated;
  } else {
    settings.flags &= ~(kSessionRated | kSessionLesson);
  }
}

void SelectTimeKind(CreateGameSettings& settings, std::uint32_t kind) {
  // Masking the argument too keeps stray higher bits in it from switching session flags on.
  settings.flags = (settings.flags & ~kTimeKindMask) | (kind & kTimeKindMask);
}

void ChooseVariant(CreateGameSettings& settings, int variantIndex) {
  settings.variantIndex = variantIndex;
  if (variantIndex != 0) {
    settings.flags |= kSessionVariant;
  } else {
    settings.flags &= ~kSessionVariant;
  }
}

int MaxSpectatorLimit(int maxPlayerNumber, bool lesson) {
  // Two places go to the players, or one in a lesson: with a maximum of 10 that leaves 8
  // spectators, or 9.
  return maxPlayerNumber - 2 + (lesson ? 1 : 0);
}

int MinimumOfTimeField(std::uint32_t kind) {
  return IsSecondsKind(kind) ? 5 : 1;
}

int CheckCreateGameSettings(const CreateGameSettings& s, int maxPlayerNumber) {
  const std::uint32_t kind = s.flags & kTimeKindMask;
  // An infinite game skips the time checks, whatever numbers are left in the fields. Bonus is
  // tested for two kinds: Fischer may have 0, while moves in minutes needs at least 1 because
  // bonus is the number of moves there.
  if (kind != kKindInfinite) {
    if (s.minutes < 1 || s.minutes > 999) return kTextBadBaseTime;
    if (kind == kKindFischer && (s.bonus < 0 || s.bonus > 999)) return kTextBadBonusTime;
    if (kind == kKindMovesInMinutes && (s.bonus < 1 || s.bonus > 999)) return kTextBadBonusTime;
  }
  const bool lesson = (s.flags & kSessionLesson) != 0;
  if (s.spectatorLimit < 0 || s.spectatorLimit > MaxSpectatorLimit(maxPlayerNumber, lesson))
    return kTextBadSpectators;
  return 0;
}

const char* CreateGameProblemText(int textId) {
  switch (textId) {
    case kTextBadBaseTime:
      return "Base time must be between 1 and 999";
    case kTextBadBonusTime:
      return "Bonus time must be less than 999";
    case kTextBadSpectators:
      return "Incorrect spectator nr.";
    default:
      return "";
  }
}

CreateSessionArgs CreateGameSessionArgs(const CreateGameSettings& s, bool isPrivate) {
  CreateSessionArgs args;
  args.spectatorLimit = s.spectatorLimit;
  args.isPrivate = isPrivate;
  // A lesson ignores the chosen colour, time and chat mode: its flags are built afresh, so rated
  // or variant bits can't slip in, and bonus and chatMode keep the defaults of CreateSessionArgs.
  if (s.flags & kSessionLesson) {
    args.maxPlayers = 1;
    args.flags = kSessionLesson | kKindInfinite;
    args.hostPlaysWhite = 1;
    args.minutes = 10;
    return args;
  }
  args.maxPlayers = 2;
  args.flags = s.flags;
  // The setting counts White as 0 and the argument counts White as 1, so the value is turned
  // round.
  args.hostPlaysWhite = s.colour == 0 ? 1 : 0;
  args.minutes = s.minutes;
  args.bonus = s.bonus;
  args.chatMode = s.chatMode;
  return args;
}

}  // namespace qv
