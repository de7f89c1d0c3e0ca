#include "shell/game/printing.h"

#include <QDate>
#include <QPrintDialog>
#include <QPrinter>

#include <utility>

#include "app/text_table.h"
#include "game/game_record.h"
#include "game/game_text.h"
#include "gui/clipboard/annotation_type.h"
#include "gui/print/print_job.h"
#include "gui/print/print_markup.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

constexpr int kTextProgramTitle = 1;
constexpr int kTextPrintTitle = 1339;

std::function<void(const std::string&)>& Observer() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<void(const std::string&)> observer;
  return observer;
}

// Every whole job is handed over the same way.
void PrintMarkup(const std::string& markup) {
  InitZOVPrint();
  SetQVMoveList(markup, 1);
  LoadPalette(nullptr);
  StartPrint(LoadText(kTextPrintTitle), 0, kPrintTextJob);
}

}  // namespace

int PrintLine(const std::string& line) {
  if (Observer()) {
    Observer()(line);
    return 1;
  }
  if (line == "START") {
    SetQVMoveList("", 1);
    SetQVMoveList(kStreamFontLine, 0);
  } else if (line == "DONE") {
    InitZOVPrint();
    LoadPalette(nullptr);
    StartPrint(LoadText(kTextPrintTitle), 0, kPrintTextJob);
  } else {
    SetQVMoveList(PrintLinePiece(line), 0);
  }
  return 1;
}

void SetPrintLineObserver(std::function<void(const std::string& line)> observer) {
  Observer() = std::move(observer);
}

bool DefaultPrinterExists() {
  return true;
}

void ShowPrintDialog(QWidget* owner) {
  QPrinter printer;
  QPrintDialog dialog(&printer, owner);
  RunModalDialog(&dialog, true);
}

void PrintGameScore(QWidget* owner, GameRecord* game) {
  if (game == nullptr) return;
  const int commentSet = AskAnnotationType(owner);
  if (commentSet == kAnnotationCancelled) return;
  std::string gameText;
  GameNotationText(game, gameText, true, false, commentSet);
  PrintMarkup(GameScoreMarkup(GameScoreText(LoadText(kTextProgramTitle), gameText)));
}

void PrintBoardDiagram(QWidget*, GameRecord* game) {
  if (game == nullptr) return;
  PrintMarkup(BoardDiagramMarkup(game->board));
}

void PrintCertificate(QWidget*, const std::string& name, bool passed, int score) {
  InitZOVPrint();
  const QDate today = QDate::currentDate();
  SetQVCertValue(CertificateName(name), kCertificateName);
  SetQVCertValue(CertificateDate(today.year(), today.month(), today.day()), kCertificateDate);
  SetQVCertValue(std::to_string(score), kCertificateScore);
  InitZOVPrint();
  if (SetQVCertBGId(CertificateBackground(passed, score)) != 0) LoadQVCertBackGround();
  LoadPalette(nullptr);
  StartPrint(LoadText(kTextPrintTitle), 0,
             passed ? kPrintCertificatePassed : kPrintCertificateNoPass);
}

}  // namespace qv
