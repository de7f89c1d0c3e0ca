// The program's printing: game scores, board diagrams, streamed text and
// certificates, each built as a print job (print_markup.h) and handed to the
// print layer (print_job.h), which asks for a printer or a PDF file.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace qv {

struct GameRecord;

// "START" opens a job, "DONE" prints it; any other line is appended (the
// caller writes its own line-break commands), at most 127 bytes of it
// without the bytes of value 1. Returns 1.
int PrintLine(const std::string& line);

// Tests see every line handed to PrintLine in place of the printer, so that
// a window's print command can be tested without a print dialog. An empty
// observer gives the lines back to the printer.
void SetPrintLineObserver(std::function<void(const std::string& line)> observer);

// Printing needs no printer: the print dialog can always write a PDF file.
bool DefaultPrinterExists();
// The print dialog, for the user to set up the printer.
void ShowPrintDialog(QWidget* owner);
// The game's score sheet with the comment set the user picks (nothing when
// the question is cancelled, or without a game).
void PrintGameScore(QWidget* owner, GameRecord* game);
// The game's current position as a diagram.
void PrintBoardDiagram(QWidget* owner, GameRecord* game);
// A certificate with the name, today's date and the score; its background
// says whether the test was passed and how well.
void PrintCertificate(QWidget* owner, const std::string& name, bool passed, int score);

}  // namespace qv
