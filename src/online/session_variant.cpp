/*
 * Carries the chess model's variant type and turn counters into a network session's description
 * and back. CurrentSessionGameRules reads them from the current variant state, and
 * BeginSessionVariant resets that state and then overlays a running game's counters.
 * ShowSessionVariantStart relies on the type being set already, so it belongs after
 * BeginSessionVariant; EndSessionVariant clears up afterwards. UseChessModelSessionRules registers
 * the functions that fill in the rules and the start board.
 */
#include "online/session_variant.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "chess/variants.h"

namespace qv {

namespace {

// TeachModeSettings fields: the capture-moves toggle and the side the
// overlays are computed for (1 Black).
constexpr std::size_t kCaptureField = 1;
constexpr std::size_t kOppositeField = 8;

}  // namespace

SessionGameRules CurrentSessionGameRules() {
  const VariantState& state = CurrentVariantState();
  SessionGameRules rules;
  rules.gameType = CurrentVariantType();
  rules.variant1 = state.sequenceLength;
  rules.variant2 = state.movesMade;
  rules.variant3 = state.sequenceSide;
  rules.variant4 = static_cast<std::uint8_t>(state.turnMoves);
  rules.variant5 = static_cast<std::uint8_t>(state.checkTurns);
  rules.variant6 = state.firstTurn;
  return rules;
}

void BeginSessionVariant(int type, const SessionGameRules* running) {
  SetCurrentVariantType(type);
  ResetVariantState();
  if (running == nullptr) return;
  VariantState& state = CurrentVariantState();
  // Counters out of their ranges (a foreign description) keep the fresh
  // state's values.
  if (running->variant1 >= 1) state.sequenceLength = running->variant1;
  // Compared with the length settled just above, so the order matters: with a length of 3, a count
  // of 2 is taken and 3 is refused.
  if (running->variant2 < state.sequenceLength) state.movesMade = running->variant2;
  if (running->variant3 == kWhite || running->variant3 == kBlack)
    state.sequenceSide = running->variant3;
  if (running->variant4 <= 2) state.turnMoves = running->variant4;
  state.checkTurns = running->variant5;
  if (running->variant6 == 0 || running->variant6 == 1) state.firstTurn = running->variant6;
}

// Relies on the shuffle types having consecutive values between these two constants.
bool IsShuffleVariant(int type) {
  return type >= kLimitedShuffle && type <= kFischerRandom;
}

void DrawSessionStartBoard(std::array<std::uint8_t, kSessionTableSize>& table) {
  Board88 board;
  // The table is copied in before the draw, so a type without a draw gives it back unchanged. Both
  // arrays are copied whole, so their sizes must agree.
  std::copy(table.begin(), table.end(), board.sq);
  SetVariantStartPosition(board);
  std::copy(std::begin(board.sq), std::end(board.sq), table.begin());
}

TeachModeSettings CaptureOverlay(bool localPlaysBlack) {
  TeachModeSettings overlay = kTeachModeAllOff;
  overlay[kCaptureField] = 1;
  overlay[kOppositeField] = localPlaysBlack ? 1 : 0;
  return overlay;
}

void ShowSessionVariantStart(bool localPlaysBlack,
                             const std::function<void(const TeachModeSettings&)>& setCoachOverlay) {
  const int type = CurrentVariantType();
  // The callback may be empty, in which case the overlay is skipped and the status line is still
  // handled below.
  if ((IsShuffleVariant(type) || type == kKriegspiel) && setCoachOverlay)
    setCoachOverlay(CaptureOverlay(localPlaysBlack));
  if (type >= kProgressiveItalian && type <= kProgressiveEnglish) {
    // The fresh state's first sequence: one move, none made yet.
    const auto& statusLine = CurrentVariantServices().statusLine;
    if (statusLine) statusLine(1, SequenceStatusText());
  }
}

void EndSessionVariant(bool rematchOffered) {
  ResetVariantState();
  // The type outlives the state reset when a rematch is offered, because the next game plays the
  // same variant.
  if (!rematchOffered) SetCurrentVariantType(kStandardChess);
  const auto& statusLine = CurrentVariantServices().statusLine;
  if (statusLine) statusLine(1, std::string());
}

void UseChessModelSessionRules() {
  // The functions themselves are registered, not their present results, so the rules are those in
  // force when the source is called.
  SetSessionRulesSource(CurrentSessionGameRules);
  SetSessionStartBoardDraw(DrawSessionStartBoard);
}

}  // namespace qv
