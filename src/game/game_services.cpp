#include "game/game_services.h"

namespace qv {

GameServices& Services() {
  static GameServices services;
  return services;
}

GamePlayOptions& PlayOptions() {
  static GamePlayOptions options;
  return options;
}

void VisitSlots(const GameServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, ShowMessageBox);
  QV_VISIT_SLOT(visit, table, ShowModelessMessageBoxTimed);
  QV_VISIT_SLOT(visit, table, CloseModelessMessageBox);
  QV_VISIT_SLOT(visit, table, PlayEventSound);
  QV_VISIT_SLOT(visit, table, StopVoice);
  QV_VISIT_SLOT(visit, table, ActiveVoice);
  QV_VISIT_SLOT(visit, table, AnnounceMove);
  QV_VISIT_SLOT(visit, table, ShowStatusText);
  QV_VISIT_SLOT(visit, table, ClearStatusText);
  QV_VISIT_SLOT(visit, table, MemoBoardAutoUpdate);
  QV_VISIT_SLOT(visit, table, MemoBoardAutoSwitch);
  QV_VISIT_SLOT(visit, table, BoardViewSuspend);
  QV_VISIT_SLOT(visit, table, BoardViewResume);
  QV_VISIT_SLOT(visit, table, ClosePromotionDialog);
  QV_VISIT_SLOT(visit, table, SetActivityLevel);
  QV_VISIT_SLOT(visit, table, BoardViewIdle);
  QV_VISIT_SLOT(visit, table, SandboxHandleMove);
  QV_VISIT_SLOT(visit, table, MiniGameRunning);
  QV_VISIT_SLOT(visit, table, MiniGameHandleMove);
  QV_VISIT_SLOT(visit, table, MiniGameStartPosition);
  QV_VISIT_SLOT(visit, table, MiniGameTimerStep);
  VisitSlots(table.OpeningBooks, [&visit](const char* name, bool filled) {
    visit((std::string("OpeningBooks.") + name).c_str(), filled);
  });
  QV_VISIT_SLOT(visit, table, SelectBookSlot);
  QV_VISIT_SLOT(visit, table, CurrentBookSlot);
  QV_VISIT_SLOT(visit, table, PositionCommentary);
  QV_VISIT_SLOT(visit, table, OpeningTextOfLine);
  QV_VISIT_SLOT(visit, table, PickBookMoveEx);
  QV_VISIT_SLOT(visit, table, BookLookupLine);
  QV_VISIT_SLOT(visit, table, SandboxSaveSides);
  QV_VISIT_SLOT(visit, table, SandboxRestoreSides);
  QV_VISIT_SLOT(visit, table, AnnotationWindowShown);
  QV_VISIT_SLOT(visit, table, IsSimulHost);
  QV_VISIT_SLOT(visit, table, IsSessionHost);
  QV_VISIT_SLOT(visit, table, CanLocalPlayerMove);
  QV_VISIT_SLOT(visit, table, SendLocalMove);
  QV_VISIT_SLOT(visit, table, OnlineGameOver);
  QV_VISIT_SLOT(visit, table, TournamentGameEnd);
  QV_VISIT_SLOT(visit, table, IsTournamentGameRunning);
  QV_VISIT_SLOT(visit, table, SimulBoardCounts);
  QV_VISIT_SLOT(visit, table, NextSimulBoard);
  QV_VISIT_SLOT(visit, table, SimulEngineMove);
  QV_VISIT_SLOT(visit, table, CancelEndgameDrill);
  QV_VISIT_SLOT(visit, table, CasualTutorialPanelShown);
  QV_VISIT_SLOT(visit, table, CasualGameOnGameEnd);
  QV_VISIT_SLOT(visit, table, UpdateCorrespondenceSubmit);
  QV_VISIT_SLOT(visit, table, SetThreadTimer);
  QV_VISIT_SLOT(visit, table, KillThreadTimer);
  QV_VISIT_SLOT(visit, table, DebugOutput);
}

}  // namespace qv
