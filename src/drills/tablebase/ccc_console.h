// The rules core's text console output: a dump of a position with its piece
// lists, rights and check state, the evaluation marks, and the colour and
// cursor texts. Colour mode (on unless switched off) uses ANSI escapes and
// the console's piece glyphs, written as UTF-8; plain mode uses letters and
// leaves every colour and cursor text empty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "drills/tablebase/ccc_position.h"

namespace qv::tb {

void SetCccConsoleColours(bool on);
bool CccConsoleColours();

// Eight rank lines, each started by "\n", handed to print one piece at a time.
void CccDumpPosition(const CccPosition& position,
                     const std::function<void(std::string_view)>& print);

// The mark of bits 16..22 of a word: in plain mode '"', ':', '~', '-', '=' or
// '+'; in colour mode the console's own signs. Empty when no bit is set.
std::string CccEvalMark(std::uint32_t word);

// A move in a move list: its long text, or " .....  " for none; a marked
// entry stands out in blue (colour mode) or in parentheses (plain mode).
std::string CccMoveListEntry(const CccMove* move, const CccPosition& position, bool marked);
// Colours 1..7: bright white, yellow, magenta, reset, red, green, white on red.
std::string CccColourText(int colour);
std::string CccClearScreenText();
std::string CccCursorHomeText();
// Row and column counted from 1.
std::string CccCursorToText(int row, int column);
// Clears the 50 lines below the cursor and puts the cursor back.
std::string CccClearLinesText();

}  // namespace qv::tb
