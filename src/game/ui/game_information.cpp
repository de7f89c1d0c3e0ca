/*
 * Shows the header of a game, its players and its result in a modal dialog and writes the edits
 * back. The constructor builds the widgets and keeps them in maps keyed by control id, then Fill
 * copies the game into them. The game stays untouched until OK: Accept checks the player names
 * first, then stores the fields, settles the result and publishes one event. The dialog only
 * borrows the game, which has to outlive it. In calls that take a side, 1 is White and 0 is Black.
 */
#include "game/ui/game_information.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <climits>

#include "app/text_table.h"
#include "app/window_table.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "platform/app_messages.h"
#include "platform/qt/modality.h"

namespace qv {

namespace {

// These ids are the keys of edits_, kindLabels_ and results_, and as decimal text they are also
// the object names, so kWhiteElo is found as "2117". kTitle belongs to the game, kWhiteTitle and
// kBlackTitle to the players.
enum Control : int {
  kTitle = 1501,
  kWhiteName = 1502,
  kWhiteKind = 1503,
  kBlackName = 1504,
  kBlackKind = 1505,
  kSite = 1506,
  kEvent = 1507,
  kDate = 1508,
  kWhiteWon = 1509,
  kBlackWon = 1510,
  kDraw = 1511,
  kNotOver = 1512,
  kWhiteTitle = 2113,
  kBlackTitle = 2115,
  kWhiteElo = 2117,
  kBlackElo = 2120,
  kWhiteCountry = 2122,
  kBlackCountry = 2125,
  kRemarks = 2134,
  kRound = 2143,
  kEco = 2145,
  kAnnotator = 2147,
};

constexpr int kNameChars = 31;
// A QPlainTextEdit has no maximum length of its own, so Accept applies this limit when it stores
// the remarks.
constexpr int kRemarksChars = 259;
constexpr int kTextClose = 63;
constexpr int kTextNameRefused = 1550;
constexpr int kTextPlayerTitle = 1555;
constexpr int kTextElo = 1556;
constexpr int kTextCountry = 1557;
constexpr int kTextMonthDayYear = 1558;
constexpr int kTextYearMonthDay = 1559;
constexpr int kTextDate = 10109;

// Text of a player kind: 0 Human, 1 Computer, 2 Internet, 3 Remote.
int KindTextId(int kind) {
  // The text ids do not run in the order of the kinds, so they cannot be computed from the kind.
  // An unknown kind reads as human.
  switch (kind) {
    case kEnginePlayer:
      return 1551;
    case kInternetPlayer:
      return 1554;
    case kRemotePlayer:
      return 1553;
    default:
      return 1552;
  }
}

// The listed wins are taken out first, then 5, 7 and whatever lies outside 1 to 14 count as not
// over. What remains, 3, 4, 6, 8, 9 and 14, is a draw. A result of -1 therefore shows "Game Not
// Over".
int RadioOfResult(int code) {
  switch (code) {
    case 1:
    case 10:
    case 12:
      return kBlackWon;
    case 2:
    case 11:
    case 13:
      return kWhiteWon;
    default:
      break;
  }
  if (code == 5 || code == 7 || code <= 0 || code > 14) return kNotOver;
  return kDraw;
}

// The limit counts UTF-8 bytes, whereas the edit's maximum length counts UTF-16 units, so accented
// text that fits the field can still be shortened here.
std::string Text(const QLineEdit* edit, std::size_t limit) {
  std::string text = edit->text().toStdString();
  if (text.size() > limit) text.resize(limit);
  return text;
}

void Notify(const std::string& text) {
  if (Services().ShowMessageBox)
    Services().ShowMessageBox(text, kMbOk);
  else
    ShowMessageBox(text, kMbOk);
}

}  // namespace

// One dot anywhere selects the year-first form. An empty text has none and gets the month-first
// form, which is also the label before a game is filled in.
std::string DateLabelText(const std::string& date) {
  // PGN dates are year.month.day; everything else is taken as the program's own form.
  const int form = date.find('.') != std::string::npos ? kTextYearMonthDay : kTextMonthDayYear;
  return LoadText(kTextDate) + " (" + LoadText(form) + ")";
}

GameInformationDialog::GameInformationDialog(GameRecord* game, bool editable, QWidget* owner)
    : QDialog(owner), game_(game), editable_(editable) {
  setObjectName("113");
  setWindowTitle("Game Information");
  struct Field {
    int id;
    int limit;
  };
  // Qt tabs through widgets in the order of their creation, so the order of this table is also the
  // tab order of the fields. The second number is the most the user can type; Accept cuts again to
  // the limits of the header.
  static const Field kFields[] = {
      {kTitle, 127},       {kWhiteName, kNameChars},
      {kWhiteTitle, 63},   {kWhiteElo, 4},
      {kWhiteCountry, 63}, {kBlackName, kNameChars},
      {kBlackTitle, 63},   {kBlackElo, 4},
      {kBlackCountry, 63}, {kEvent, 63},
      {kRound, 11},        {kSite, 127},
      {kDate, 19},         {kAnnotator, 31},
      {kEco, 3},
  };
  for (const Field& field : kFields) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(field.id));
    edit->setMaxLength(field.limit);
    edits_[field.id] = edit;
  }
  for (int id : {kWhiteKind, kBlackKind}) {
    kindLabels_[id] = new QLabel(this);
    kindLabels_[id]->setObjectName(QString::number(id));
  }
  remarks_ = new QPlainTextEdit(this);
  remarks_->setObjectName(QString::number(kRemarks));
  static const std::pair<int, const char*> kResults[] = {{kNotOver, "Game Not Over"},
                                                         {kWhiteWon, "White Won"},
                                                         {kDraw, "Draw"},
                                                         {kBlackWon, "Black Won"}};
  // Radio buttons with the same parent exclude each other by default, so these four need no button
  // group. Another radio button placed directly in this dialog would join them.
  for (const auto& [id, text] : kResults) {
    results_[id] = new QRadioButton(text, this);
    results_[id]->setObjectName(QString::number(id));
  }
  ok_ = new QPushButton("&OK", this);
  cancel_ = new QPushButton("&Cancel", this);
  ok_->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QFormLayout;
  top->addRow("Title", edits_[kTitle]);
  layout->addLayout(top);
  // Each player: the name with its kind, then the title and the rating, then
  // the country, every field with its label.
  auto* players = new QGridLayout;
  // The object name is "label" followed by the id of the field, for example "label2117", which
  // keeps it apart from the field's own name.
  const auto label = [this](const QString& text, QWidget* buddy, int id) {
    auto* widget = new QLabel(text, this);
    widget->setObjectName(QString("label%1").arg(id));
    widget->setBuddy(buddy);
    return widget;
  };
  const QString titleText = QString::fromStdString(LoadText(kTextPlayerTitle));
  const QString eloText = QString::fromStdString(LoadText(kTextElo));
  const QString countryText = QString::fromStdString(LoadText(kTextCountry));
  struct Side {
    const char* name;
    int nameId, kindId, titleId, eloId, countryId;
  };
  static const Side kSides[] = {
      {"White", kWhiteName, kWhiteKind, kWhiteTitle, kWhiteElo, kWhiteCountry},
      {"Black", kBlackName, kBlackKind, kBlackTitle, kBlackElo, kBlackCountry},
  };
  // The row count runs on across both players. Each takes three rows, so White fills rows 0 to 2
  // and Black rows 3 to 5 of the same five columns.
  int line = 0;
  for (const Side& side : kSides) {
    players->addWidget(label(side.name, edits_[side.nameId], side.nameId), line, 0);
    players->addWidget(edits_[side.nameId], line, 1, 1, 2);
    players->addWidget(kindLabels_[side.kindId], line, 3, 1, 2);
    ++line;
    players->addWidget(label(titleText, edits_[side.titleId], side.titleId), line, 1);
    players->addWidget(edits_[side.titleId], line, 2);
    players->addWidget(label(eloText, edits_[side.eloId], side.eloId), line, 3);
    players->addWidget(edits_[side.eloId], line, 4);
    ++line;
    players->addWidget(label(countryText, edits_[side.countryId], side.countryId), line, 1);
    players->addWidget(edits_[side.countryId], line, 2, 1, 3);
    ++line;
  }
  // Spare width goes to the column with the name and title fields, while the rating keeps its
  // size.
  players->setColumnStretch(2, 1);
  layout->addLayout(players);
  auto* tags = new QFormLayout;
  tags->addRow("Event", edits_[kEvent]);
  tags->addRow("Round", edits_[kRound]);
  tags->addRow("Site", edits_[kSite]);
  // The date's label says which form the shown date has: the program writes
  // month-day-year, a game read from PGN keeps year.month.day.
  dateLabel_ = label(QString::fromStdString(DateLabelText("")), edits_[kDate], kDate);
  tags->addRow(dateLabel_, edits_[kDate]);
  // Keeps the label in step while the user types: it changes as soon as the first dot is entered
  // or the last one removed.
  connect(edits_[kDate], &QLineEdit::textChanged, this, [this](const QString& text) {
    dateLabel_->setText(QString::fromStdString(DateLabelText(text.toStdString())));
  });
  tags->addRow("Annotator", edits_[kAnnotator]);
  tags->addRow("ECO", edits_[kEco]);
  tags->addRow("Remarks", remarks_);
  layout->addLayout(tags);
  auto* resultRow = new QHBoxLayout;
  // Goes through kResults so that the buttons stand in the order of that table.
  for (const auto& [id, text] : kResults)
    resultRow->addWidget(results_[id]);
  layout->addLayout(resultRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] { Accept(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });

  // Read-only edits still take text from the program, so Fill works after this. The user can still
  // select and copy the text, and the only button left closes the dialog.
  if (!editable_) {
    for (auto& [id, edit] : edits_)
      edit->setReadOnly(true);
    remarks_->setReadOnly(true);
    for (auto& [id, button] : results_)
      button->setEnabled(false);
    ok_->setEnabled(false);
    cancel_->setText(QString::fromStdString(LoadText(kTextClose)));
  }
  // Has to come last, since it writes to the edits, the kind labels, the date label and the radio
  // buttons.
  Fill();
}

// Uses find because the index operator would add an empty entry for an unknown id. Such an id
// answers null.
QLineEdit* GameInformationDialog::Edit(int id) const {
  const auto found = edits_.find(id);
  return found == edits_.end() ? nullptr : found->second;
}

QLabel* GameInformationDialog::KindLabel(int id) const {
  const auto found = kindLabels_.find(id);
  return found == kindLabels_.end() ? nullptr : found->second;
}

QRadioButton* GameInformationDialog::ResultButton(int id) const {
  const auto found = results_.find(id);
  return found == results_.end() ? nullptr : found->second;
}

// Without a game the fields stay blank and no result is checked.
void GameInformationDialog::Fill() {
  if (game_ == nullptr) return;
  const GameHeader& h = game_->header;
  auto set = [this](int id, const std::string& text) {
    edits_[id]->setText(QString::fromStdString(text));
  };
  set(kTitle, h.TitleTag());
  set(kWhiteName, PlayerName(game_, 1));
  set(kBlackName, PlayerName(game_, 0));
  set(kWhiteTitle, h.PlayerTitleTag(1));
  set(kBlackTitle, h.PlayerTitleTag(0));
  set(kWhiteElo, h.EloTag(1));
  set(kBlackElo, h.EloTag(0));
  set(kWhiteCountry, h.CountryTag(1));
  set(kBlackCountry, h.CountryTag(0));
  set(kEvent, h.EventTag());
  set(kRound, h.RoundTag());
  set(kSite, h.SiteTag());
  set(kDate, h.DateTag());
  dateLabel_->setText(QString::fromStdString(DateLabelText(h.DateTag())));
  set(kAnnotator, h.AnnotatorTag());
  set(kEco, h.EcoTag());
  remarks_->setPlainText(QString::fromStdString(h.Remarks()));
  const std::pair<int, const EngineSlot*> sides[] = {{kWhiteKind, &game_->white},
                                                     {kBlackKind, &game_->black}};
  for (const auto& [label, slot] : sides) {
    kindLabels_[label]->setText(
        QString::fromStdString("(" + LoadText(KindTextId(slot->kind)) + ")"));
    // The name of a player who is not human cannot be typed over. This only ever locks a field, so
    // it does not undo the read-only state set by the constructor.
    if (slot->kind != kHumanPlayer)
      edits_[label == kWhiteKind ? kWhiteName : kBlackName]->setReadOnly(true);
  }
  // RadioOfResult answers one of the four ids put into results_ by the constructor, so the entry
  // is there for any result code.
  results_[RadioOfResult(game_->result)]->setChecked(true);
}

// A human's name may be changed freely, and so may either name whose opponent is an Internet
// player. Otherwise the field must still hold the name the game shows; if not, the user is told,
// the old name is put back and the answer is false. It reads game_ without a check, so the caller
// has to rule out null.
bool GameInformationDialog::NameAllowed(int side) {
  const EngineSlot& own = side == 1 ? game_->white : game_->black;
  const EngineSlot& other = side == 1 ? game_->black : game_->white;
  if (own.kind == kHumanPlayer || other.kind == kInternetPlayer) return true;
  QLineEdit* edit = edits_[side == 1 ? kWhiteName : kBlackName];
  const std::string shown = PlayerName(game_, side);
  if (Text(edit, kNameChars) == shown) return true;
  Notify(LoadText(kTextNameRefused));
  edit->setText(QString::fromStdString(shown));
  return false;
}

void GameInformationDialog::Accept() {
  if (!editable_ || game_ == nullptr) return;
  // Both names are checked before the first write, so a refusal leaves the game as it was and the
  // dialog open. When White is refused, Black is not looked at until the next OK.
  if (!NameAllowed(1) || !NameAllowed(0)) return;
  GameHeader& h = game_->header;
  h.SetTitleTag(Text(edits_[kTitle], kTitleChars));
  const std::pair<int, int> names[] = {{1, kWhiteName}, {0, kBlackName}};
  for (const auto& [side, id] : names) {
    const EngineSlot& own = side == 1 ? game_->white : game_->black;
    const EngineSlot& other = side == 1 ? game_->black : game_->white;
    // The same condition as in NameAllowed; the two have to change together. For the remaining
    // sides the name was found unchanged, so nothing is stored.
    if (own.kind == kHumanPlayer || other.kind == kInternetPlayer)
      SetPlayerName(game_, side, Text(edits_[id], kNameChars));
  }
  h.SetSiteTag(Text(edits_[kSite], kSiteChars));
  h.SetEventTag(Text(edits_[kEvent], kEventChars));
  h.SetDateTag(Text(edits_[kDate], kDateChars));
  h.SetEcoTag(Text(edits_[kEco], kEcoChars));
  h.SetRoundTag(Text(edits_[kRound], kRoundChars));
  const std::string annotator = Text(edits_[kAnnotator], kAnnotatorChars);
  // An empty field keeps the annotator already stored, whereas the tags above are set even when
  // empty. The remarks below follow the annotator's rule.
  if (!annotator.empty()) h.SetAnnotatorTag(annotator);
  h.SetEloTag(1, Text(edits_[kWhiteElo], kEloChars));
  h.SetEloTag(0, Text(edits_[kBlackElo], kEloChars));
  h.SetPlayerTitleTag(1, Text(edits_[kWhiteTitle], kPlayerTitleChars));
  h.SetPlayerTitleTag(0, Text(edits_[kBlackTitle], kPlayerTitleChars));
  h.SetCountryTag(1, Text(edits_[kWhiteCountry], kCountryChars));
  h.SetCountryTag(0, Text(edits_[kBlackCountry], kCountryChars));
  std::string remarks = remarks_->toPlainText().toStdString();
  if (!remarks.empty()) {
    if (remarks.size() > static_cast<std::size_t>(kRemarksChars)) remarks.resize(kRemarksChars);
    h.SetRemarks(remarks);
  }

  // The buttons tell who won but not how, so a win is stored as the other side's resignation and a
  // draw as an agreed one. "Game Not Over" leaves 0.
  int result = 0;
  if (results_[kWhiteWon]->isChecked()) result = kBlackResigned;
  if (results_[kBlackWon]->isChecked()) result = kWhiteResigned;
  if (results_[kDraw]->isChecked()) result = kDrawAgreement;
  SetGameResult(game_, result);
  // The result is computed at the end of the line, so the current ply is remembered, the cursor is
  // sent to the end and afterwards put back. A positive value replaces the user's choice: picking
  // Draw on a line that ends in checkmate stores the mate's result. With 0 chosen this step is
  // skipped.
  if (result != 0) {
    // A main line that ends the game by the rules gives the result itself.
    const int ply = CurrentPly(game_);
    GoToPly(game_, INT_MAX);
    const int ruled = ComputeGameResult(game_);
    if (ruled > 0) SetGameResult(game_, ruled);
    GoToPly(game_, ply);
  }
  // Sent after the last change, so a listener that reads the game finds the header, names and
  // result complete.
  PublishGameEvent(game_, kEventHeaderEdited);
  accept();
}

// The dialog is a local object and goes away with its widgets when the modal run returns. The
// edits have then already reached the game through Accept, so there is no answer to hand back.
void ShowGameInformation(GameRecord* game, bool editable) {
  if (game == nullptr) return;
  GameInformationDialog dialog(game, editable, MainWindow());
  CenterWindow(&dialog, MainWindow());
  RunModalDialog(&dialog, true);
}

}  // namespace qv
