#include "app/users.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/layout_file.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "app/timers.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

UserHooks gHooks;
std::vector<std::string> gUserList;

constexpr char kMarker[4] = {'Q', 'V', 'X', 'I'};
constexpr int kAdjournedGamesText = 459;
constexpr int kFirstPuzzleType = 5600;
constexpr int kLastPuzzleType = 5607;

// Little-endian field writer.
class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
  }
  void Bytes(const void* data, std::size_t n) { out_.append(static_cast<const char*>(data), n); }
  void Zeros(std::size_t n) { out_.append(n, '\0'); }
  template <std::size_t N>
  void Text(const std::array<char, N>& text) {
    Bytes(text.data(), N);
  }
  template <std::size_t N>
  void Words(const std::array<std::int32_t, N>& words) {
    for (std::int32_t w : words)
      I32(w);
  }
  std::string Take() { return std::move(out_); }
  std::size_t Size() const { return out_.size(); }

 private:
  std::string out_;
};

// Little-endian field reader over bytes whose length the caller checked.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t U8() { return static_cast<std::uint8_t>(bytes_[pos_++]); }
  std::uint16_t U16() {
    std::uint16_t lo = U8();
    return static_cast<std::uint16_t>(lo | (U8() << 8));
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(U8()) << (8 * i);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() {
    std::uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }
  void Bytes(void* data, std::size_t n) {
    std::memcpy(data, bytes_.data() + pos_, n);
    pos_ += n;
  }
  void Skip(std::size_t n) { pos_ += n; }
  template <std::size_t N>
  void Text(std::array<char, N>& text) {
    Bytes(text.data(), N);
  }
  template <std::size_t N>
  void Words(std::array<std::int32_t, N>& words) {
    for (std::int32_t& w : words)
      w = I32();
  }
  std::size_t Pos() const { return pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

void WriteCategory(Writer& w, const RatingCategory& c) {
  w.I32(c.rating);
  w.I32(c.bestRating);
  w.Text(c.bestRatingDate);
  w.I32(c.winsAsWhite);
  w.I32(c.winsAsBlack);
  w.I32(c.lossesAsWhite);
  w.I32(c.lossesAsBlack);
  w.I32(c.drawsAsWhite);
  w.I32(c.drawsAsBlack);
  w.Words(c.rest);
}

// A count of games or a streak as the file gives it, within its range.
std::int32_t GameCount(std::int32_t value) {
  return std::clamp(value, std::int32_t{0}, kMaxGameCount);
}

template <std::size_t N>
void ClampGameCounts(std::array<std::int32_t, N>& counts) {
  for (std::int32_t& count : counts)
    count = GameCount(count);
}

std::int32_t Rating(std::int32_t value) {
  return std::clamp(value, std::int32_t{0}, kMaxUserRating);
}

void ReadCategory(Reader& r, RatingCategory& c) {
  c.rating = Rating(r.I32());
  c.bestRating = Rating(r.I32());
  r.Text(c.bestRatingDate);
  c.winsAsWhite = GameCount(r.I32());
  c.winsAsBlack = GameCount(r.I32());
  c.lossesAsWhite = GameCount(r.I32());
  c.lossesAsBlack = GameCount(r.I32());
  c.drawsAsWhite = GameCount(r.I32());
  c.drawsAsBlack = GameCount(r.I32());
  r.Words(c.rest);
}

void WriteOpponent(Writer& w, const OpponentRecord& o) {
  w.Text(o.name);
  w.I32(o.wins);
  w.I32(o.losses);
  w.I32(o.draws);
  w.Words(o.ratedWins);
  w.Words(o.ratedLosses);
  w.Words(o.ratedDraws);
  w.Words(o.casualWins);
  w.Words(o.casualLosses);
  w.Words(o.casualDraws);
}

void ReadOpponent(Reader& r, OpponentRecord& o) {
  r.Text(o.name);
  o.wins = GameCount(r.I32());
  o.losses = GameCount(r.I32());
  o.draws = GameCount(r.I32());
  for (auto* counts : {&o.ratedWins, &o.ratedLosses, &o.ratedDraws, &o.casualWins, &o.casualLosses,
                       &o.casualDraws}) {
    r.Words(*counts);
    ClampGameCounts(*counts);
  }
}

void WriteNamedScore(Writer& w, const std::array<char, 32>& name, std::int32_t value) {
  w.Text(name);
  w.I32(value);
}

bool IsDirectoryNoLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymlink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes the plain files of a folder (names beginning with '.' are kept when
// asked), then the folder itself; errors are ignored.
void RemoveFilesAndFolder(const std::string& folder, bool skipDotNames) {
  if (DIR* dir = ::opendir(folder.c_str())) {
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (skipDotNames && name.front() == '.') continue;
      names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
      std::string path = folder + "/" + name;
      if (!IsDirectoryNoLink(path)) ::unlink(path.c_str());
    }
  }
  ::rmdir(folder.c_str());
}

std::string TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return std::string(text);
}

int NextRandom() {
  if (gHooks.random) return gHooks.random() & 0x7FFF;
  return RandomBelow(0x8000);
}

void Complain(bool show, int textId, const std::string& name) {
  if (show && gHooks.complain) gHooks.complain(textId, name);
}

std::string LayoutFileOfUser(const std::string& name) {
  return ResolveDataPath(UsersFolder(), name + "/" + name + ".lay");
}

}  // namespace

std::string EncodeUserRecord(const UserRecord& r) {
  Writer w;
  w.Text(r.name);
  w.Text(r.extraText);
  w.I32(r.overallRating);
  w.Words(r.lessonMarks);
  for (const TutorialRecord& t : r.tutorialRecords) {
    w.I32(t.status);
    w.I32(t.furthestPage);
    w.Bytes(t.pagesSeen.data(), t.pagesSeen.size());
  }
  w.Words(r.lessonResumePoints);
  w.I32(r.beginnerTutorialsDone);
  w.I32(r.beginnerDrillsDone);
  w.I32(r.kidsGamePoints);
  w.I32(r.lessonPoints);
  w.I32(r.ratedGames);
  for (const RatingCategory& c : r.categories)
    WriteCategory(w, c);
  w.I32(static_cast<std::int32_t>(r.opponents.size()));
  for (const OpponentRecord& o : r.opponents)
    WriteOpponent(w, o);
  w.I32(r.onlineWord);
  for (const RatingCategory& c : r.onlineRatings)
    WriteCategory(w, c);
  w.U16(r.onlineValue);
  w.Text(r.onlineAccountName);
  w.Zeros(32);  // the online password is never stored in the file
  w.U8(r.rememberPassword);
  w.U8(r.onlineAccountSet);
  w.I32(static_cast<std::int32_t>(r.secondList.size()));
  for (const OpponentRecord& o : r.secondList)
    WriteOpponent(w, o);
  for (std::int8_t h : r.resultHistory)
    w.U8(static_cast<std::uint8_t>(h));
  w.I32(r.longestWinStreak);
  w.I32(r.longestLossStreak);
  w.I32(r.longestDrawStreak);
  w.I32(r.currentStreak);
  WriteNamedScore(w, r.bestWinName, r.bestWinRating);
  WriteNamedScore(w, r.worstLossName, r.worstLossRating);
  WriteNamedScore(w, r.lastRatedWinName, r.lastRatedWinCount);
  w.I32(r.lastRatedWinRating);
  WriteNamedScore(w, r.lastCasualWinName, r.lastCasualWinCount);
  w.I32(r.lastCasualWinRating);
  for (const auto& array : r.tournamentArrays)
    w.Words(array);
  w.Words(r.tournamentWords);
  w.I32(r.avatarIndex);
  w.Bytes(r.tutorialPartsDone.data(), r.tutorialPartsDone.size());
  w.U8(r.proposalCycleDone);
  w.U8(r.guidedTutorials);
  w.I32(r.VezuDeZavorLevel);
  w.I32(r.MinefieldChessLevel);
  w.I32(r.PathFinderLevel);
  w.F32(r.VezuDeZavorDifficulty);
  w.F32(r.MinefieldChessDifficulty);
  w.F32(r.PathFinderDifficulty);
  w.I32(r.ChainReactionsLevel);
  w.F32(r.ChainReactionsDifficulty);
  w.Bytes(kMarker, 4);
  return w.Take();
}

bool DecodeUserRecord(std::string_view bytes, UserRecord& out) {
  const std::uint64_t size = bytes.size();
  if (size < kUserFileFixedPart) return false;
  Reader peek(bytes);
  peek.Skip(kUserFileFixedPart - 4);
  std::int32_t n = peek.I32();
  if (n < 0) return false;
  const std::uint64_t b = kUserFileFixedPart + kUserListEntrySize * static_cast<std::uint64_t>(n);
  if (b + kUserFileMiddlePart > size) return false;
  Reader peekM(bytes);
  peekM.Skip(static_cast<std::size_t>(b + kUserFileMiddlePart - 4));
  std::int32_t m = peekM.I32();
  if (m < 0) return false;
  const std::uint64_t c =
      b + kUserFileMiddlePart + kUserListEntrySize * static_cast<std::uint64_t>(m);
  if (c + kUserFileTailPart > size) return false;

  UserRecord r;
  Reader rd(bytes);
  rd.Text(r.name);
  rd.Text(r.extraText);
  r.overallRating = Rating(rd.I32());
  rd.Words(r.lessonMarks);
  for (TutorialRecord& t : r.tutorialRecords) {
    t.status = rd.I32();
    t.furthestPage = rd.I32();
    rd.Bytes(t.pagesSeen.data(), t.pagesSeen.size());
  }
  rd.Words(r.lessonResumePoints);
  r.beginnerTutorialsDone = rd.I32();
  r.beginnerDrillsDone = rd.I32();
  r.kidsGamePoints = rd.I32();
  r.lessonPoints = rd.I32();
  r.ratedGames = GameCount(rd.I32());
  for (RatingCategory& cat : r.categories)
    ReadCategory(rd, cat);
  rd.Skip(4);
  r.opponents.resize(static_cast<std::size_t>(n));
  for (OpponentRecord& o : r.opponents)
    ReadOpponent(rd, o);
  r.onlineWord = rd.I32();
  for (RatingCategory& cat : r.onlineRatings)
    ReadCategory(rd, cat);
  r.onlineValue = rd.U16();
  rd.Text(r.onlineAccountName);
  rd.Skip(32);  // a password an older file may hold is not taken over
  r.rememberPassword = rd.U8();
  r.onlineAccountSet = rd.U8();
  rd.Skip(4);
  r.secondList.resize(static_cast<std::size_t>(m));
  for (OpponentRecord& o : r.secondList)
    ReadOpponent(rd, o);
  for (std::int8_t& h : r.resultHistory)
    h = static_cast<std::int8_t>(rd.U8());
  r.longestWinStreak = GameCount(rd.I32());
  r.longestLossStreak = GameCount(rd.I32());
  r.longestDrawStreak = GameCount(rd.I32());
  r.currentStreak = GameCount(rd.I32());
  rd.Text(r.bestWinName);
  r.bestWinRating = Rating(rd.I32());
  rd.Text(r.worstLossName);
  r.worstLossRating = std::clamp(rd.I32(), std::int32_t{-1}, kMaxUserRating);
  rd.Text(r.lastRatedWinName);
  r.lastRatedWinCount = GameCount(rd.I32());
  r.lastRatedWinRating = Rating(rd.I32());
  rd.Text(r.lastCasualWinName);
  r.lastCasualWinCount = GameCount(rd.I32());
  r.lastCasualWinRating = Rating(rd.I32());
  for (auto& array : r.tournamentArrays)
    rd.Words(array);
  rd.Words(r.tournamentWords);
  r.avatarIndex = rd.I32();
  rd.Bytes(r.tutorialPartsDone.data(), r.tutorialPartsDone.size());
  r.proposalCycleDone = rd.U8();
  r.guidedTutorials = rd.U8();
  r.VezuDeZavorLevel = rd.I32();
  r.MinefieldChessLevel = rd.I32();
  r.PathFinderLevel = rd.I32();
  r.VezuDeZavorDifficulty = rd.F32();
  r.MinefieldChessDifficulty = rd.F32();
  r.PathFinderDifficulty = rd.F32();
  r.ChainReactionsLevel = rd.I32();
  r.ChainReactionsDifficulty = rd.F32();
  out = std::move(r);
  return true;
}

int CreateUserRecordBuffer() {
  AppState* state = TheAppState();
  if (state == nullptr) return 0;
  state->currentUser = std::make_unique<UserRecord>();
  return 1;
}

void FreeUserRecordBuffer() {
  if (AppState* state = TheAppState()) state->currentUser.reset();
}

std::string UserRecordPath(std::string_view name) {
  std::string n(name);
  if (!IsPlainPathComponent(n) || TheAppState() == nullptr) return {};
  return ResolveDataPath(UsersFolder(), n + "/" + n + ".usr");
}

int SaveUserRecord(const UserRecord& record) {
  std::string path = UserRecordPath(FixedText(record.name));
  if (path.empty()) return 0;
  return WriteFileAtomic(path, EncodeUserRecord(record)) ? 1 : 0;
}

int LoadUserRecord(std::string_view name, UserRecord& out) {
  UserRecord* current = CurrentUserRecord();
  if (current != nullptr && FixedText(current->name) == name) {
    out = *current;
    return 1;
  }
  std::string path = UserRecordPath(name);
  std::string bytes;
  UserRecord loaded;
  if (path.empty() || !ReadWholeFile(path, bytes) || !DecodeUserRecord(bytes, loaded)) {
    out = current != nullptr ? *current : UserRecord{};
    out.avatarIndex = 0;
    return 1;
  }
  loaded.newStreakRecord = {0, 0, 0};
  out = std::move(loaded);
  return 0;
}

int IsUserFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(ResolvePathCase(path), bytes) || bytes.size() < 4) return 0;
  return std::memcmp(bytes.data() + bytes.size() - 4, kMarker, 4) == 0 ? 1 : 0;
}

void ScanUsers() {
  gUserList.clear();
  std::string folder = UsersFolder();
  if (folder.empty()) return;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    if (static_cast<int>(gUserList.size()) >= kMaxUsers) break;
    std::string name = entry->d_name;
    if (name.empty() || name.front() == '.' || EqualsNoCase(name, kNoUserName)) continue;
    if (name.size() > 31) continue;
    std::string sub = folder + "/" + name;
    if (!IsDirectory(sub)) continue;
    if (IsUserFile(sub + "/" + name + ".usr")) gUserList.push_back(name);
  }
  ::closedir(dir);
  std::sort(gUserList.begin(), gUserList.end());
}

void FreeUserList() {
  gUserList.clear();
}
int UserListCount() {
  return static_cast<int>(gUserList.size());
}
std::string UserListName(int index) {
  if (index < 0 || index >= UserListCount()) return {};
  return gUserList[static_cast<std::size_t>(index)];
}

int UserExists(std::string_view name) {
  bool scanned = gUserList.empty();
  if (scanned) ScanUsers();
  int found = 0;
  for (const std::string& user : gUserList) {
    if (EqualsNoCase(user, name)) found = 1;
  }
  if (scanned) FreeUserList();
  return found;
}

int FirstUserName(std::string& out) {
  bool scanned = gUserList.empty();
  if (scanned) ScanUsers();
  int found = 0;
  for (const std::string& user : gUserList) {
    if (!EqualsNoCase(user, kNoUserName)) {
      out = user;
      found = 1;
      break;
    }
  }
  if (scanned) FreeUserList();
  return found;
}

int ValidatePlayerName(std::string_view name) {
  if (name.find_first_of("\\/:*?\"<>|{}[]'`~@#$%^&") != std::string_view::npos) {
    return kTextPlayerNameBadCharacter;
  }
  if (!name.empty() && (name.front() == '.' || name.back() == '.')) return kTextPlayerNamePeriod;
  if (IsReservedDeviceName(name)) return kTextReservedDeviceName;
  return 0;
}

UserHooks& TheUserHooks() {
  return gHooks;
}

void SetUserHooks(UserHooks hooks) {
  gHooks = std::move(hooks);
}

int PickOpponentIndex(const std::vector<RatedName>& list, int rating, int random) {
  if (list.empty()) return -1;
  const int last = static_cast<int>(list.size()) - 1;
  int lo = last;
  for (int i = 0; i <= last; ++i) {
    if (list[static_cast<std::size_t>(i)].rating < rating - 50) {
      lo = i;
      break;
    }
  }
  int hi = 0;
  for (int i = last; i >= 0; --i) {
    if (list[static_cast<std::size_t>(i)].rating > rating + 50) {
      hi = i;
      break;
    }
  }
  if (lo - hi >= 2) return hi + 1 + random * (lo - hi - 1) / 32768;
  int distLo = std::abs(list[static_cast<std::size_t>(lo)].rating - rating);
  int distHi = std::abs(list[static_cast<std::size_t>(hi)].rating - rating);
  return distLo < distHi ? lo : hi;
}

std::string DefaultLayoutName(int width, int height) {
  if (width >= 1600 && height >= 1200) return "Default1600x1200.LAY";
  if (width >= 1280 && height >= 1024) return "Default1280x1024.LAY";
  if (width >= 1024 && height >= 768) return "Default1024x768.LAY";
  return "Default800x600.LAY";
}

int CreateUser(std::string& name, const char* extraText, int rating, bool showComplaints,
               bool newToChess, int avatarIndex) {
  AppState* state = TheAppState();
  if (state == nullptr) return 0;
  // Blanks go first, so that " CON" is judged as "CON".
  name = TrimBlanks(name);
  if (name.empty()) {
    Complain(showComplaints, kTextPlayerNameRequired, name);
    return 0;
  }
  if (int complaint = ValidatePlayerName(name)) {
    Complain(showComplaints, complaint, name);
    return 0;
  }
  // The name is a folder name and fills a 32-byte field.
  if (!IsPlainPathComponent(name) || name.size() > 31 ||
      name.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos) {
    Complain(showComplaints, kTextPlayerNameBadCharacter, name);
    return 0;
  }
  if (UserExists(name)) {
    Complain(showComplaints, kTextPlayerNameExists, name);
    return 0;
  }

  std::string users = UsersFolder();
  ::mkdir(users.c_str(), 0755);
  std::string folder = ResolveDataPath(users, name);
  ::mkdir(folder.c_str(), 0755);
  ::mkdir(ResolveDataPath(folder, LoadText(kAdjournedGamesText)).c_str(), 0755);
  ::mkdir(ResolveDataPath(folder, "tdata").c_str(), 0755);

  UserRecord record;
  SetFixedText(record.name, name);
  if (extraText != nullptr) SetFixedText(record.extraText, extraText);
  record.overallRating = rating;
  std::string date = CurrentDateTimeText();
  for (RatingCategory& c : record.categories) {
    c.rating = rating;
    c.bestRating = rating;
    SetFixedText(c.bestRatingDate, date);
  }
  for (RatingCategory& c : record.onlineRatings) {
    c.rating = 1200;
    c.bestRating = 1200;
    SetFixedText(c.bestRatingDate, date);
  }
  record.onlineValue = 1200;
  record.worstLossRating = -1;
  record.rememberPassword = 1;
  record.onlineAccountSet = 0;
  record.avatarIndex = avatarIndex;
  record.guidedTutorials = newToChess ? 1 : 0;
  record.proposalCycleDone = 0;
  record.VezuDeZavorLevel = 1;
  record.MinefieldChessLevel = 1;
  record.PathFinderLevel = 1;
  record.ChainReactionsLevel = 1;
  for (TutorialRecord& t : record.tutorialRecords)
    t.status = 10000;
  if (gHooks.defaultTournamentFlags) record.tournamentArrays[0] = gHooks.defaultTournamentFlags();
  record.tournamentWords = {-1, 0, 0};
  if (!SaveUserRecord(record)) return 0;

  std::string ini = ResolveDataPath(folder, name + ".ini");
  CopyFileOver(ResolveDataPath(state->programFolder, "QVDEFAULT.INI"), ini);
  WriteProfileInt(ini, "settings", "EnginePriority", -1);
  WriteProfileInt(ini, "settings", "BlunderEnginePriority", 0);

  if (gHooks.personalities) {
    for (int kids : {0, 1}) {
      std::vector<RatedName> list = gHooks.personalities(kids);
      int index = PickOpponentIndex(list, rating, NextRandom());
      if (index >= 0) {
        WriteProfileString(ini, kids ? "kidsroom" : "gameroom", "black_player_name",
                           list[static_cast<std::size_t>(index)].name);
      }
    }
  }
  std::string skin = CurrentSkinFile();
  WriteProfileString(ini, "settings", "skin", skin.empty() ? kDefaultSkin : skin);
  ::chmod(ini.c_str(), 0644);
  for (int room = 1; room < kRoomCount; ++room) {
    if (room == kRoomDatabase || room == kRoomOnline || room == kRoomLan) continue;
    WriteProfileString(ini, RoomSectionName(room), "white_player_name", name);
  }

  std::string layout = ResolveDataPath(folder, name + ".lay");
  DisplayMetrics display = CurrentDisplayMetrics();
  CopyFileOver(ResolveDataPath(LayoutsFolder(),
                               DefaultLayoutName(display.desktopWidth, display.desktopHeight)),
               layout);
  ::chmod(layout.c_str(), 0644);
  return 1;
}

int WriteLastUser() {
  std::string name = CurrentUserName();
  if (name.empty()) return 0;
  WriteProfileString(GlobalIniPath(), "settings", "LastUser", name);
  return 1;
}

int LogOffUser() {
  UserRecord* record = CurrentUserRecord();
  if (record == nullptr || FixedText(record->name).empty()) return 0;
  if (gHooks.beforeLogOff) gHooks.beforeLogOff();
  SaveUserLayout();
  SaveSettings();
  if (!SaveUserRecord(*record)) return 0;
  std::string name = FixedText(record->name);
  SetUserIni("qv.ini", false);
  WriteProfileString(GlobalIniPath(), "settings", "LastUser", name);
  *record = UserRecord{};
  SetUserRecord(nullptr);
  return 1;
}

int SwitchUser(std::string_view rawName) {
  AppState* state = TheAppState();
  std::string name(rawName);
  if (state == nullptr || !IsPlainPathComponent(name) || name.size() > 31) return 0;
  if (!state->currentUser) CreateUserRecordBuffer();
  if (!CurrentUserName().empty()) {
    if (!LogOffUser()) return 0;
    if (gHooks.resetRooms) gHooks.resetRooms();
  }

  std::string path = UserRecordPath(name);
  std::string bytes;
  UserRecord loaded;
  if (ReadWholeFile(path, bytes) && DecodeUserRecord(bytes, loaded)) {
    loaded.newStreakRecord = {0, 0, 0};
  } else {
    loaded = UserRecord{};
    loaded.overallRating = 1200;
  }
  // The name the user was asked for by, whatever the file holds.
  SetFixedText(loaded.name, name);
  *state->currentUser = std::move(loaded);
  SetUserIni(name + ".ini", true);
  state->currentUser->filePath = path;
  LoadSettings();
  // The puzzle type is one of the puzzle panel's radio buttons.
  if (PuzzleType() < kFirstPuzzleType || PuzzleType() > kLastPuzzleType) {
    SetPuzzleType(kFirstPuzzleType);
  }

  std::string layout = LayoutFileOfUser(name);
  DisplayMetrics display = CurrentDisplayMetrics();
  if (GetProfileInt(layout, "Desktop", "width", 0) != display.desktopWidth ||
      GetProfileInt(layout, "Desktop", "height", 0) != display.desktopHeight) {
    CopyFileOver(ResolveDataPath(LayoutsFolder(),
                                 DefaultLayoutName(display.desktopWidth, display.desktopHeight)),
                 layout);
  }
  ApplyLayoutFile(layout);
  if (gHooks.afterLogIn) gHooks.afterLogIn();
  WriteLastUser();
  return 1;
}

int DeleteUser(std::string_view rawName) {
  std::string name(rawName);
  if (TheAppState() == nullptr || !IsPlainPathComponent(name)) return 0;
  if (EqualsNoCase(name, CurrentUserName())) return 0;
  std::string users = UsersFolder();
  std::string folder = ResolveDataPath(users, name);
  if (IsSymlink(folder) || !IsDirectoryNoLink(folder)) return 0;
  std::string tdata = ResolveDataPath(folder, "tdata");
  std::string adjourned = ResolveDataPath(folder, LoadText(kAdjournedGamesText));
  if (IsSymlink(tdata) || IsSymlink(adjourned)) return 0;
  if (IsDirectoryNoLink(tdata)) RemoveFilesAndFolder(tdata, false);
  if (IsDirectoryNoLink(adjourned)) RemoveFilesAndFolder(adjourned, false);
  RemoveFilesAndFolder(folder, true);
  std::string last = GetProfileString(GlobalIniPath(), "settings", "LastUser", "", 31);
  if (EqualsNoCase(last, name)) WriteProfileString(GlobalIniPath(), "settings", "LastUser", "");
  return 1;
}

void AppendResultHistory(UserRecord& record, int result) {
  std::move(record.resultHistory.begin() + 1, record.resultHistory.end(),
            record.resultHistory.begin());
  record.resultHistory[99] = static_cast<std::int8_t>(result);
  if (record.resultHistory[99] == record.resultHistory[98]) {
    // Saturates at the longest streak a record can hold.
    record.currentStreak = std::clamp(record.currentStreak, 0, kMaxGameCount - 1) + 1;
  } else {
    record.currentStreak = 1;
  }
  record.newStreakRecord = {0, 0, 0};
  std::int32_t* longest = result == 1    ? &record.longestWinStreak
                          : result == -1 ? &record.longestLossStreak
                          : result == 0  ? &record.longestDrawStreak
                                         : nullptr;
  if (longest != nullptr && record.currentStreak > *longest) {
    *longest = record.currentStreak;
    record.newStreakRecord[result == 1 ? 0 : result == -1 ? 1 : 2] = 1;
  }
}

int UserProgressTotal(const UserRecord* record) {
  if (record == nullptr) return 0;
  // Counts a read file gives are within kMaxGameCount, but a record in memory
  // may hold anything: the sum saturates instead of wrapping.
  long long total = 0;
  for (const RatingCategory& c : record->categories)
    total += static_cast<long long>(c.winsAsWhite) + c.winsAsBlack;
  return static_cast<int>(std::clamp<long long>(total, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

int RewardThresholdReached(const UserRecord* record, int threshold) {
  if (record == nullptr) return 0;
  if (GetProfileInt(UserIniPath(), "settings", "UnlockStuff", 0) != 0) return 1;
  return UserProgressTotal(record) >= threshold ? 1 : 0;
}

std::string UserDisplayName(const UserRecord& record) {
  if (!record.onlineAccountSet) return FixedText(record.name);
  return FixedText(record.name) + " (" + FixedText(record.onlineAccountName) + ")";
}

int ScreenClass(int width, int height) {
  if (width < 800 || height < 600) return 0;
  if (width < 1024 || height < 768) return 1;
  if (width < 1280 || height < 1024) return 2;
  if (width < 1600 || height < 1200) return 3;
  return 4;
}

int ScreenClass() {
  DisplayMetrics display = CurrentDisplayMetrics();
  return ScreenClass(display.screenWidth, display.screenHeight);
}

void VisitSlots(const UserHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, complain);
  QV_VISIT_SLOT(visit, table, personalities);
  QV_VISIT_SLOT(visit, table, defaultTournamentFlags);
  QV_VISIT_SLOT(visit, table, random);
  QV_VISIT_SLOT(visit, table, beforeLogOff);
  QV_VISIT_SLOT(visit, table, resetRooms);
  QV_VISIT_SLOT(visit, table, afterLogIn);
}

}  // namespace qv
