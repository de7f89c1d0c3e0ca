#include "chess/game_header.h"

#include <chrono>
#include <cstdio>

#include "chess/byte_image.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

// The field's new value: the text up to its first zero, the whole characters
// that the field's `maxChars` bytes hold.
std::string Fitted(std::string_view text, std::size_t maxChars) {
  return FitFileText(UpToZero(text), maxChars);
}

// Whether a title character can stand in a file name as it is. Characters of
// code page 1252 are judged by their byte there, a byte that is no UTF-8 by
// its own value; characters of other scripts stay.
bool TitleCharStays(const TextCharacter& c) {
  const char32_t code = c.code;
  switch (code) {
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return false;
    default:
      break;
  }
  const int byte = c.wellFormed ? Cp1252ByteOf(code) : static_cast<int>(code);
  if (byte < 0) return code >= 0x100;
  switch (byte) {
    case 0x8A:
    case 0x9A:
    case 0x9C:
    case 0x9F:
    case 0xA1:
    case 0xB6:
    case 0xBF:
      return true;
    default:
      return byte >= 0x20 && (byte < 0x80 || byte >= 0xC0);
  }
}

const std::string kEmptyText;

// Offsets and widths of the header image's text fields.
struct Field {
  std::size_t offset;
  std::size_t size;
};
constexpr Field kBannerField{0, 32};
constexpr std::size_t kMarkerOffset = 32;
constexpr std::size_t kVersionOffset = 33;
constexpr Field kEcoField{34, 4};
constexpr Field kTitleField{38, 128};
constexpr Field kSiteField{166, 128};
constexpr Field kEventField{294, 64};
constexpr Field kRoundField{358, 12};
constexpr Field kDateField{370, 20};
constexpr Field kNoteField{390, 79};
constexpr Field kAnnotatorField{469, 32};
constexpr Field kWhiteEloField{501, 5};
constexpr Field kBlackEloField{506, 5};
constexpr Field kWhiteTitleField{511, 64};
constexpr Field kBlackTitleField{575, 64};
constexpr Field kWhiteCountryField{639, 64};
constexpr Field kBlackCountryField{703, 64};
static_assert(kBlackCountryField.offset + kBlackCountryField.size + 1 == kGameHeaderTextPartSize);

void PutField(std::span<std::uint8_t> out, Field field, const std::string& text,
              std::size_t maxChars) {
  PutTextField(out, field.offset, field.size, text, maxChars);
}

std::string GetField(std::span<const std::uint8_t> in, Field field, std::size_t maxChars) {
  return GetTextField(in, field.offset, std::min(field.size, maxChars));
}

}  // namespace

void GameHeader::SetBanner(std::string_view text) {
  banner_ = Fitted(text, kBannerChars);
}

void GameHeader::SetTitleTag(std::string_view text) {
  const std::string fitted = Fitted(text, kTitleChars);
  title_.clear();
  for (std::size_t pos = 0; pos < fitted.size();) {
    const TextCharacter c = CharacterAt(fitted, pos);
    if (TitleCharStays(c))
      title_.append(fitted, pos, c.size);
    else
      title_ += '-';
    pos += c.size;
  }
}

void GameHeader::SetSiteTag(std::string_view text) {
  site_ = Fitted(text, kSiteChars);
}

void GameHeader::SetEventTag(std::string_view text) {
  event_ = Fitted(text, kEventChars);
}

void GameHeader::SetDateTag(std::string_view text) {
  date_ = Fitted(text, kDateChars);
}

void GameHeader::SetRoundTag(std::string_view text) {
  round_ = Fitted(text, kRoundChars);
}

void GameHeader::SetHeaderNote(std::string_view text) {
  note_ = Fitted(text, kHeaderNoteChars);
}

void GameHeader::SetAnnotatorTag(std::string_view text) {
  if (UpToZero(text).empty()) return;
  annotator_ = Fitted(text, kAnnotatorChars);
}

void GameHeader::SetEcoTag(std::string_view text) {
  if (UpToZero(text).empty()) return;
  eco_ = Fitted(text, kEcoChars);
}

void GameHeader::SetEloTag(int side, std::string_view text) {
  (side == 1 ? whiteElo_ : blackElo_) = Fitted(text, kEloChars);
}

void GameHeader::SetPlayerTitleTag(int side, std::string_view text) {
  (side == 1 ? whiteTitle_ : blackTitle_) = Fitted(text, kPlayerTitleChars);
}

void GameHeader::SetCountryTag(int side, std::string_view text) {
  (side == 1 ? whiteCountry_ : blackCountry_) = Fitted(text, kCountryChars);
}

const std::string& GameHeader::Remarks() const {
  return startComments_[0] ? *startComments_[0] : kEmptyText;
}

void GameHeader::SetRemarks(std::string_view text) {
  startComments_[0] = std::string(UpToZero(text));
}

const std::optional<std::string>& GameHeader::StartComment(int set) const {
  static const std::optional<std::string> kNone;
  if (set < 0 || set >= kStartCommentCount) return kNone;
  return startComments_[static_cast<std::size_t>(set)];
}

void GameHeader::SetStartComment(int set, std::optional<std::string_view> text) {
  if (set < 0 || set >= kStartCommentCount) return;
  auto& slot = startComments_[static_cast<std::size_t>(set)];
  if (text)
    slot = std::string(UpToZero(*text));
  else
    slot.reset();
}

void GameHeader::FreeStartComments() {
  for (auto& comment : startComments_)
    comment.reset();
}

std::string HeaderDateText(const std::tm& local) {
  const int year = local.tm_year <= 70 ? 2000 + local.tm_year : 1900 + local.tm_year;
  char text[48];
  std::snprintf(text, sizeof text, "%d-%d-%4d", local.tm_mon + 1, local.tm_mday, year);
  return text;
}

void InitGameHeader(GameHeader& header, std::string_view bannerLine, const std::tm& localNow) {
  header = GameHeader{};
  header.SetBanner(bannerLine);
  header.SetVersion(kHeaderVersion);
  header.SetTitleTag("");
  header.SetSiteTag("");
  header.SetEventTag("");
  header.SetHeaderNote("");
  header.SetDateTag(HeaderDateText(localNow));
}

void InitGameHeader(GameHeader& header, std::string_view bannerLine) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  InitGameHeader(header, bannerLine, local);
}

void CopyGameHeader(GameHeader& to, const GameHeader& from) {
  to = from;
}

void WriteGameHeaderImage(const GameHeader& header,
                          std::span<std::uint8_t, kGameHeaderImageSize> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  PutField(out, kBannerField, header.Banner(), kBannerChars);
  out[kMarkerOffset] = kHeaderMarker;
  out[kVersionOffset] = header.Version();
  PutField(out, kEcoField, header.EcoTag(), kEcoChars);
  PutField(out, kTitleField, header.TitleTag(), kTitleChars);
  PutField(out, kSiteField, header.SiteTag(), kSiteChars);
  PutField(out, kEventField, header.EventTag(), kEventChars);
  PutField(out, kRoundField, header.RoundTag(), kRoundChars);
  PutField(out, kDateField, header.DateTag(), kDateChars);
  PutField(out, kNoteField, header.HeaderNote(), kHeaderNoteChars);
  PutField(out, kAnnotatorField, header.AnnotatorTag(), kAnnotatorChars);
  PutField(out, kWhiteEloField, header.EloTag(1), kEloChars);
  PutField(out, kBlackEloField, header.EloTag(0), kEloChars);
  PutField(out, kWhiteTitleField, header.PlayerTitleTag(1), kPlayerTitleChars);
  PutField(out, kBlackTitleField, header.PlayerTitleTag(0), kPlayerTitleChars);
  PutField(out, kWhiteCountryField, header.CountryTag(1), kCountryChars);
  PutField(out, kBlackCountryField, header.CountryTag(0), kCountryChars);
  // 767: padding; 768..787: the start-comment words, meaningless in a file.
}

std::array<std::uint8_t, kGameHeaderImageSize> GameHeaderImageBytes(const GameHeader& header) {
  std::array<std::uint8_t, kGameHeaderImageSize> bytes{};
  WriteGameHeaderImage(header, bytes);
  return bytes;
}

bool ReadGameHeaderImage(std::span<const std::uint8_t> bytes, GameHeader& header) {
  if (bytes.size() < kGameHeaderTextPartSize) return false;
  GameHeader read;
  // Texts are taken as stored: a title from a file keeps its characters.
  read.SetBanner(GetField(bytes, kBannerField, kBannerChars));
  read.SetVersion(bytes[kVersionOffset]);
  read.SetEcoTag(GetField(bytes, kEcoField, kEcoChars));
  read.SetSiteTag(GetField(bytes, kSiteField, kSiteChars));
  read.SetEventTag(GetField(bytes, kEventField, kEventChars));
  read.SetRoundTag(GetField(bytes, kRoundField, kRoundChars));
  read.SetDateTag(GetField(bytes, kDateField, kDateChars));
  read.SetHeaderNote(GetField(bytes, kNoteField, kHeaderNoteChars));
  read.SetAnnotatorTag(GetField(bytes, kAnnotatorField, kAnnotatorChars));
  read.SetEloTag(1, GetField(bytes, kWhiteEloField, kEloChars));
  read.SetEloTag(0, GetField(bytes, kBlackEloField, kEloChars));
  read.SetPlayerTitleTag(1, GetField(bytes, kWhiteTitleField, kPlayerTitleChars));
  read.SetPlayerTitleTag(0, GetField(bytes, kBlackTitleField, kPlayerTitleChars));
  read.SetCountryTag(1, GetField(bytes, kWhiteCountryField, kCountryChars));
  read.SetCountryTag(0, GetField(bytes, kBlackCountryField, kCountryChars));
  read.title_ = GetField(bytes, kTitleField, kTitleChars);
  header = std::move(read);
  return true;
}

}  // namespace qv
