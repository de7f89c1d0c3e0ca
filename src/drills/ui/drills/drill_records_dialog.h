// The "Drill Records" view: the best time of each tactic drill kind and
// exercise piece, one kind at a time, chosen by a row of kind buttons.
//
// The menu's command reads "Drills.rec" from the data folder and only shows
// it; a drill shows its own copy at its end, after it has saved it. What is
// wrong with the file (short, long, unreadable) is said in a message box
// before the table shows.
#pragma once

#include <string>

#include "drills/drill_records.h"

class QWidget;

namespace qv {

// The kind buttons: 620 Hung Piece (kind 0) .. 627 Find Pin (kind 7).
inline constexpr int kFirstDrillKindButton = 620;
// The cells of the five rows (Queen .. Random).
inline constexpr int kFirstDrillNameCell = 6200;
inline constexpr int kFirstDrillTimeCell = 6225;

// The file's path in the program's data folder.
std::string DrillRecordsFilePath();
// Reads the file into records and tells the user what is wrong with it;
// answers what the read found.
DrillRecordsRead LoadDrillRecords(const std::string& path, DrillRecords& records);

// Runs the view modally over the owner (the main window when null), first
// showing the kind of the button (620..627; another id shows Hung Piece).
void RunDrillRecordsDialog(QWidget* owner, const DrillRecords& records, int firstButton);

// The menu's Drill Records: reads the file, shows it, writes nothing.
void ShowDrillRecords();

}  // namespace qv
