// The library room's PGN import: asks for the import settings ("Import PGN
// Settings"), saves the editor's book into the user's folder as the import's
// input and output, and runs the book import tool on the worker thread
// "OBK_PGN_IMPORT" with a progress box whose Cancel stops it. When the tool
// ends, the main thread loads the new book into the editor window or shows
// what went wrong; a stopped import keeps the editor's book.
#pragma once

#include <string>

class QDialog;
class QWidget;

namespace qv {

inline constexpr const char* kBookImportThread = "OBK_PGN_IMPORT";

struct ImportSettingsValues {
  int colour = 48;       // 16 White, 32 Black, 48 Both
  int criterion = 5041;  // the text id of the criterion's name
  int depth = 30;
  int minMoves = 2;
  int deleteZero = 1;
};

// The settings dialog (modal). 1 with the values taken on OK, 0 on Cancel.
int RunImportSettingsDialog(QWidget* owner, ImportSettingsValues& values);
// The dialog itself, for tests: object names "white", "black", "both",
// "criteria", "depth", "minMoves", "deleteZero".
QDialog* CreateImportSettingsDialog(QWidget* owner, const ImportSettingsValues& values);

// 0 when the import started; 1 when the settings were cancelled, the editor's
// book could not be saved or another import still runs (the user is told).
int ImportPgnIntoEditor(const std::string& pgnPath);
// Starts the tool: 0 started, -1 when another import still runs.
int StartBookImport(const std::string* inputPath, const std::string& outputPath,
                    const std::string& pgnPath, const std::string& criterion,
                    const std::string& colour, int depth, int minMoves, int deleteZero);
bool BookImportRunning();
// The progress box's Cancel.
void CancelBookImport();

}  // namespace qv
