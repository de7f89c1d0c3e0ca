// The tag block every game carries: title, site, event, round, date, ECO code,
// annotator, the players' ratings, titles and countries, and the five comment
// texts of the starting position. Setters keep each tag within the width of
// its field in the saved-game header, so every header can be written as is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// Characters each tag keeps (its field in the header image holds one more for the zero).
constexpr std::size_t kBannerChars = 32;  // no zero: the marker byte follows
constexpr std::size_t kEcoChars = 3;
constexpr std::size_t kTitleChars = 127;
constexpr std::size_t kSiteChars = 127;
constexpr std::size_t kEventChars = 63;
constexpr std::size_t kRoundChars = 11;
constexpr std::size_t kDateChars = 19;
constexpr std::size_t kHeaderNoteChars = 78;
constexpr std::size_t kAnnotatorChars = 31;
constexpr std::size_t kEloChars = 4;
constexpr std::size_t kPlayerTitleChars = 63;
constexpr std::size_t kCountryChars = 63;

constexpr int kStartCommentCount = 5;  // comment sets 0..4; set 0 is the game's remarks
constexpr std::uint8_t kHeaderMarker = 0x1A;
constexpr std::uint8_t kHeaderVersion = 9;

// The header image in saved games: 788 bytes; a version 7 file stores it
// without the last 4 bytes. The text fields end at offset 767.
constexpr std::size_t kGameHeaderImageSize = 788;
constexpr std::size_t kGameHeaderImageSizeV7 = 784;
constexpr std::size_t kGameHeaderTextPartSize = 768;

// A side argument of 1 means White, any other value Black.
class GameHeader {
 public:
  const std::string& Banner() const { return banner_; }
  void SetBanner(std::string_view text);  // keeps the first 32 characters
  std::uint8_t Version() const { return version_; }
  void SetVersion(std::uint8_t version) { version_ = version; }

  const std::string& TitleTag() const { return title_; }
  // Keeps 127 characters; characters that cannot stand in a file name become '-'.
  void SetTitleTag(std::string_view text);

  const std::string& SiteTag() const { return site_; }
  void SetSiteTag(std::string_view text);
  const std::string& EventTag() const { return event_; }
  void SetEventTag(std::string_view text);
  const std::string& DateTag() const { return date_; }
  void SetDateTag(std::string_view text);
  const std::string& RoundTag() const { return round_; }
  void SetRoundTag(std::string_view text);
  const std::string& HeaderNote() const { return note_; }
  void SetHeaderNote(std::string_view text);

  // These two setters ignore an empty text (the tag keeps its value).
  const std::string& AnnotatorTag() const { return annotator_; }
  void SetAnnotatorTag(std::string_view text);
  const std::string& EcoTag() const { return eco_; }
  void SetEcoTag(std::string_view text);

  const std::string& EloTag(int side) const { return side == 1 ? whiteElo_ : blackElo_; }
  void SetEloTag(int side, std::string_view text);
  const std::string& PlayerTitleTag(int side) const {
    return side == 1 ? whiteTitle_ : blackTitle_;
  }
  void SetPlayerTitleTag(int side, std::string_view text);
  const std::string& CountryTag(int side) const {
    return side == 1 ? whiteCountry_ : blackCountry_;
  }
  void SetCountryTag(int side, std::string_view text);

  // Start comment 0, or an empty text when there is none.
  const std::string& Remarks() const;
  void SetRemarks(std::string_view text);

  // Comment set 0..4 of the starting position; none is not the same as empty.
  const std::optional<std::string>& StartComment(int set) const;
  void SetStartComment(int set, std::optional<std::string_view> text);
  void FreeStartComments();

  bool operator==(const GameHeader&) const = default;

 private:
  friend bool ReadGameHeaderImage(std::span<const std::uint8_t> bytes, GameHeader& header);

  std::string banner_;
  std::uint8_t version_ = 0;
  std::string eco_;
  std::string title_;
  std::string site_;
  std::string event_;
  std::string round_;
  std::string date_;
  std::string note_;
  std::string annotator_;
  std::string whiteElo_, blackElo_;
  std::string whiteTitle_, blackTitle_;
  std::string whiteCountry_, blackCountry_;
  std::array<std::optional<std::string>, kStartCommentCount> startComments_;
};

// The defaults of a new game's header: everything cleared, the first 32
// characters of the program's banner line, version 9 and the local date
// `localNow` as month-day-year.
void InitGameHeader(GameHeader& header, std::string_view bannerLine, const std::tm& localNow);
// The same with today's local date.
void InitGameHeader(GameHeader& header, std::string_view bannerLine);
// "%d-%d-%4d": month, day, year; a year value of 70 or less counts from 2000.
std::string HeaderDateText(const std::tm& local);

// Copies the whole header with its own copies of the start comments.
void CopyGameHeader(GameHeader& to, const GameHeader& from);

// The 788-byte header image, field by field; the five start-comment words
// (offsets 768..787) are written as 0, the start comments go separately.
void WriteGameHeaderImage(const GameHeader& header,
                          std::span<std::uint8_t, kGameHeaderImageSize> out);
std::array<std::uint8_t, kGameHeaderImageSize> GameHeaderImageBytes(const GameHeader& header);
// Reads the text fields and the version byte (the first 768 bytes; the comment
// words after them mean nothing in a file). Each text runs to its first zero and
// is cut to its field. Start comments are left as none. False (header untouched)
// when fewer than 768 bytes are given.
bool ReadGameHeaderImage(std::span<const std::uint8_t> bytes, GameHeader& header);

}  // namespace qv
