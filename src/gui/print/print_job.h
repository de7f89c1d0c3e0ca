// The print layer: one print job at a time, built the way the program's
// printing hands work over (a job text in print markup, or the fields of a
// certificate), then rendered with QPainter on a QPrinter. The printer comes
// from the print dialog (a printer, or a PDF file), or from the file a test
// names. A job's text and fields are freed when it has been printed.
//
// Markup commands, each on a line of its own:
//   .f <font> <points>   the font size (the chess font is DejaVu Sans here,
//                        its codes drawn as Unicode chess figures)
//   .j C | .j L          the lines that follow are centred or left-aligned
//   .t <w> <w> ...       tab widths in characters
//   .n l | .n L [n]      ends the line (n lines)
//    .D B |  .D E        the lines between are board-diagram rows
// Every other line is text of the current line.
#pragma once

#include <functional>
#include <string>

class QPagedPaintDevice;

namespace qv {

// Job kinds of StartPrint.
inline constexpr int kPrintTextJob = 2;
inline constexpr int kPrintCertificateNoPass = 3;
inline constexpr int kPrintCertificatePassed = 4;

// Certificate fields.
inline constexpr int kCertificateName = 2;
inline constexpr int kCertificateDate = 8;
inline constexpr int kCertificateScore = 11;

struct PrintJob {
  std::string title;
  int kind = 0;
  std::string text;  // the markup of a text job
  std::string name, date, score;
  int background = 0;  // the certificate background chosen
  bool backgroundLoaded = false;
  std::string backgroundFile;  // its picture, once loaded
};

// The library's operations as the program calls them.
void InitZOVPrint();
// mode 1 starts a new job text with text; mode 0 appends it.
void SetQVMoveList(const std::string& text, int mode);
void StartPrint(const std::string& title, int reserved, int kind);
void SetQVCertValue(const std::string& text, int field);
// Selects a background; nonzero when the id is one of the certificates'.
int SetQVCertBGId(int id);
// Loads the selected background from the program's data; nonzero when done.
int LoadQVCertBackGround();
// The printer takes colours as they are: the palette is not needed.
void LoadPalette(const void* palette);

// Jobs go to this PDF file instead of through the print dialog (tests); an
// empty path brings the dialog back.
void SetPrintOutputFile(const std::string& pdfPath);
// Tests see every job as it starts, before it is rendered.
void SetPrintJobObserver(std::function<void(const PrintJob& job)> observer);
// The folder of the certificate backgrounds (Cert<id>.png); by default
// the program's Data/Print.
void SetCertificateFolder(const std::string& folder);

// Draws the job on the printer (or another paged device), page after page;
// false when the device could not be painted on.
bool RenderPrintJob(const PrintJob& job, QPagedPaintDevice& device);

}  // namespace qv
