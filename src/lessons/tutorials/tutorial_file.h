// The ".TUT" tutorial file: a list of pages, each a narration for the tutorial
// window and the lesson-script groups the page plays. Outside a page body only
// "@" (a page label), "[" (a body opens) and "]" (it closes) mean anything; the
// page-number lines the writer puts before each page, blank lines and remarks
// are passed over. The player and the editor read it; only the editor writes
// it. Texts are the file's bytes as they are. No Qt; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"

namespace qv {

struct TutorialState;

// An arrow of the board as a page keeps it for its return (the board view's
// arrow without its slot bookkeeping).
struct PageArrow {
  std::uint32_t style = 0;  // low byte colour code, second byte kind
  std::uint8_t from = 0;    // 0x88 squares
  std::uint8_t to = 0;
  std::uint8_t knightJump = 0;
  bool temporary = false;
  bool operator==(const PageArrow&) const = default;
};

// One page of a tutorial, in file order.
struct TutorialPage {
  // The body less its brace groups and leading blanks; empty when none. The
  // line breaks that stood between groups stay.
  std::string narration;
  // The body's brace groups one after another (nested groups kept); empty
  // when the body has none.
  std::string commands;
  // The name after "@" on the line before the page; empty when none.
  std::string label;

  // What the player keeps once the page has been shown, so that a return to
  // it puts the board back as it was.
  bool visited = false;
  bool blackAtBottom = false;
  Board88 position{};
  int sideToMove = kWhite;
  std::vector<PageArrow> arrows;
  std::uint32_t highlights[64] = {};  // by square index a8 = 0 ... h1 = 63
  std::string picture;                // the picture item shown with the page
};

// Why a tutorial file was not read.
enum class TutorialFileError {
  kNone,
  kCannotOpen,    // missing or unreadable: the caller reports the tutorial invalid
  kShortRead,     // fewer bytes arrived than the file holds ("damaged")
  kUnclosedPage,  // a "[" with no "]" after it
};

// Reads the pages of a tutorial text. False (pages emptied) when a page body
// is never closed. A text without "[" has no pages.
bool ParseTutorialText(std::string_view text, std::vector<TutorialPage>& pages);

// Reads the file at path into the tutorial's page list (its page count and
// current page follow). False when it cannot be opened or read whole, or a
// page is never closed; then the list is empty and error says why.
bool ReadTutorialFile(const std::string& path, TutorialState& tutorial,
                      TutorialFileError* error = nullptr);

// The file text of a page list, as the writer lays it out (CR LF line ends).
// The pages' texts are normalised in place first, as they are written.
std::string TutorialFileText(std::vector<TutorialPage>& pages);

// Creates or truncates path and writes the tutorial's pages. False when the
// file cannot be written.
bool WriteTutorialFile(const std::string& path, TutorialState& tutorial);

// The writer's clean-up of a narration, command or label text: trailing
// spaces, CR and LF go (a text is never cut below one character), then every
// run of CR and LF becomes one CR LF.
std::string NormalizeTutorialText(std::string_view text);

// The text without its leading spaces, tabs, CR and LF.
std::string TrimLeadingBlanks(std::string_view text);

}  // namespace qv
