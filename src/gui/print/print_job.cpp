/*
 * Collects one print job in static state on the GUI thread and paints it onto a paged device. The
 * setters fill the job; StartPrint takes it out of that state, shows it to the observer, picks a
 * PDF file or the dialog's printer, and calls RenderPrintJob. Certificates are laid out as
 * fractions of the page or of their picture. Other jobs run through MarkupPainter, which gathers
 * text until a line end and then draws wrapped text, tabbed fields or board squares. SetQVCertBGId
 * has to come before LoadQVCertBackGround, and both before StartPrint.
 */
#include "gui/print/print_job.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "gui/print/print_markup.h"
#include "gui/skin/figurine_font.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

// StartPrint replaces the job with an empty one, while the output file, the folder and the
// observer stay in force for later jobs.
struct PrintLayer {
  PrintJob job;
  std::string outputFile;
  std::string certificateFolder;
  std::function<void(const PrintJob&)> observer;
};

PrintLayer& Layer() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static PrintLayer layer;
  return layer;
}

// The chess font's stand-in is the font the program ships, so that every
// machine prints the same figures whatever its font settings make of a name.
QString PrintFontFamily() {
  const QString family = LoadFigurineFont();
  return family.isEmpty() ? QStringLiteral("DejaVu Sans") : family;
}

// The chess figures of Unicode, White's K Q R B N P, then Black's.
QChar Figure(int piece) {
  // Both runs of six code points follow the order of the kinds, so the kind is the offset: a black
  // knight, kind 4, gives 0x265A + 4 = 0x265E.
  const int kind = KindOf(piece);
  return QChar(static_cast<char16_t>((ColourOf(piece) == kBlack ? 0x265A : 0x2654) + kind));
}

// Program text is UTF-8; a byte that starts no UTF-8 sequence is a chess-font
// code (a figurine or a diagram square) or else a Latin-1 character.
QString DecodePrintText(std::string_view bytes) {
  QString out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += QChar(c);
      ++i;
      continue;
    }
    // The lead byte tells the length. 0x80 to 0xC1 and 0xF5 upwards can start no UTF-8 sequence
    // and give 0, which sends them to the font codes below.
    const std::size_t length = c >= 0xC2 && c < 0xE0   ? 2
                               : c >= 0xE0 && c < 0xF0 ? 3
                               : c >= 0xF0 && c < 0xF5 ? 4
                                                       : 0;
    // A sequence cut off by the end of the text or lacking a continuation byte does not count;
    // then its first byte is decoded alone.
    bool sequence = length != 0 && i + length <= bytes.size();
    for (std::size_t k = 1; sequence && k < length; ++k)
      sequence = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    if (sequence) {
      out += QString::fromUtf8(bytes.data() + i, static_cast<qsizetype>(length));
      i += length;
      continue;
    }
    // The figurine test comes first, so a byte in both code tables prints as a figurine. The code
    // holds no colour, so White's figures serve both sides.
    if (const int kind = FigurineKind(c); kind >= 0) {
      out += Figure(kWhite | kind);
    } else if (const DiagramSquare square = DecodeDiagramCode(c); square.valid) {
      out += square.piece != 0 ? Figure(square.piece)
                               : QChar(static_cast<char16_t>(square.dark ? 0x25A0 : 0x25A1));
    } else {
      out += QChar(c);
    }
    ++i;
  }
  return out;
}

bool IsDiagramRow(std::string_view line) {
  // all_of is true for an empty range, so without this test a blank line would be drawn as a
  // diagram row.
  if (line.empty()) return false;
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return DecodeDiagramCode(static_cast<unsigned char>(c)).valid; });
}

// Lines of text no wider than width: broken at blanks, and a word wider
// than the page broken where the page ends.
QStringList WrapText(const QString& text, const QFontMetrics& metrics, int width) {
  // With ten characters to a line, "ab cdefghijklmno" gives "ab", then "cdefghijkl", then "mno".
  // The result has at least one line, for empty text an empty one.
  QStringList lines;
  QString current;
  for (QString word : text.split(QLatin1Char(' '))) {
    const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
    if (metrics.horizontalAdvance(candidate) <= width) {
      current = candidate;
      continue;
    }
    if (!current.isEmpty()) lines << current;
    while (word.size() > 1 && metrics.horizontalAdvance(word) > width) {
      // Character by character, so that a long word costs its length once.
      qsizetype fits = 1;
      int used = metrics.horizontalAdvance(word[0]);
      while (fits < word.size() && used + metrics.horizontalAdvance(word[fits]) <= width)
        used += metrics.horizontalAdvance(word[fits++]);
      lines << word.left(fits);
      word = word.mid(fits);
    }
    current = word;
  }
  lines << current;
  return lines;
}

// The painter must already be active on the device, because the constructor sets a font and
// measures it. Text waits in line_ until EndLine draws it, so it takes the font and alignment in
// force at its end, not at its start. y_ is the top of the next free line.
class MarkupPainter {
 public:
  MarkupPainter(QPagedPaintDevice& device, QPainter& painter) : device_(device), painter_(painter) {
    const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiY());
    width_ = paint.width();
    height_ = paint.height();
    SetPoints(11);
  }

  void Run(const std::string& text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      Line(std::string_view(text).substr(start, end - start));
      start = end + 1;
    }
    if (!line_.empty()) EndLine();
  }

 private:
  void Line(std::string_view line) {
    if (line.starts_with(" .D ")) {
      // The waiting text is drawn before diagram_ changes, so it still belongs to the mode it was
      // written in.
      if (!line_.empty()) EndLine();
      diagram_ = line.size() > 4 && line[4] == 'B';
      return;
    }
    if (!line.starts_with('.')) {
      // Line breaks in the markup are no line breaks on paper: successive text lines are joined
      // without a blank until a .n command.
      line_ += line;
      return;
    }
    const QStringList words =
        QString::fromLatin1(line.data() + 1, static_cast<qsizetype>(line.size() - 1))
            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return;
    const QString command = words.first();
    if (command == QLatin1String("f") && words.size() >= 3) {
      // The font name in words[1] is passed over. In ".f QuorvaneX 24" words[2] gives 24; a word
      // that is no number reads as 0 and is raised to 4.
      SetPoints(std::clamp(words[2].toInt(), 4, 96));
    } else if (command == QLatin1String("j") && words.size() >= 2) {
      centred_ = words[1].compare(QLatin1String("C"), Qt::CaseInsensitive) == 0;
    } else if (command == QLatin1String("t")) {
      tabs_.clear();
      for (qsizetype k = 1; k < words.size() && k <= 32; ++k)
        tabs_.push_back(std::clamp(words[k].toInt(), 1, 200));
    } else if (command == QLatin1String("n")) {
      // The count includes the waiting line: ".n L 3" ends it and then asks Advance for two lines
      // more.
      const int count = words.size() >= 3 ? std::clamp(words[2].toInt(), 1, 20) : 1;
      EndLine();
      for (int k = 1; k < count; ++k)
        Advance(lineHeight_);
    }
  }

  // The metrics come from the painter after setFont, so they are in device pixels. charWidth_
  // stays at least 1 so that tab stops move to the right.
  void SetPoints(int points) {
    points_ = points;
    QFont font(PrintFontFamily());
    font.setPointSize(points);
    painter_.setFont(font);
    const QFontMetrics metrics = painter_.fontMetrics();
    lineHeight_ = metrics.lineSpacing();
    charWidth_ = std::max(metrics.horizontalAdvance(QLatin1Char('0')), 1);
  }

  // Room for height more on this page, or a new page.
  void Room(int height) {
    // With y_ at 0 the page is not changed, so something taller than a page leaves no empty page
    // before it.
    if (y_ > 0 && y_ + height > height_) {
      device_.newPage();
      y_ = 0;
    }
  }
  // A blank line is no use at the top of a page.
  void Advance(int height) {
    if (y_ == 0) return;
    Room(height);
    y_ += height;
  }

  void EndLine() {
    const std::string line = std::exchange(line_, {});
    // A line made up of diagram codes alone is drawn as squares even outside the .D markers.
    if (diagram_ || IsDiagramRow(line)) {
      DiagramRow(line);
    } else if (line.empty()) {
      Advance(lineHeight_);
    } else {
      TextLine(DecodePrintText(line));
    }
  }

  void DiagramRow(std::string_view codes) {
    // A square is as high as the font: 24 points at 1200 dots per inch give 24 * 1200 / 72 = 400
    // pixels, and figures of 320.
    const int side = std::max(points_ * device_.logicalDpiY() / 72, 1);
    Room(side);
    const int rowWidth = side * static_cast<int>(codes.size());
    int x = centred_ ? std::max((width_ - rowWidth) / 2, 0) : 0;
    QFont figures(PrintFontFamily());
    figures.setPixelSize(std::max(side * 4 / 5, 1));
    // Put back after the row, because TextLine takes its metrics from the painter's current font.
    const QFont text = painter_.font();
    painter_.setFont(figures);
    for (const char c : codes) {
      const DiagramSquare square = DecodeDiagramCode(static_cast<unsigned char>(c));
      if (!square.valid) continue;
      const QRect cell(x, y_, side, side);
      painter_.fillRect(cell, square.dark ? QColor(0x8C, 0x6A, 0x4A) : QColor(0xF0, 0xE6, 0xD2));
      if (square.piece != 0) {
        painter_.setPen(Qt::black);
        painter_.drawText(cell, Qt::AlignCenter, QString(Figure(square.piece)));
      }
      x += side;
    }
    painter_.setFont(text);
    y_ += side;
  }

  // The width in characters of tab field k (from 0); past the last setting
  // the last width repeats.
  int TabWidth(qsizetype k) const {
    if (tabs_.empty()) return 8;
    return tabs_[static_cast<std::size_t>(std::min<qsizetype>(k, std::ssize(tabs_) - 1))];
  }

  void TextLine(const QString& text) {
    const QFontMetrics metrics = painter_.fontMetrics();
    painter_.setPen(Qt::black);
    if (text.contains(QLatin1Char('\t'))) {
      // Fields at their tab stops, when the line fits the page that way.
      const QStringList fields = text.split(QLatin1Char('\t'));
      std::vector<int> xs;
      int x = 0;
      int stop = 0;
      bool fits = true;
      for (qsizetype k = 0; k < fields.size() && fits; ++k) {
        if (k > 0) {
          stop += TabWidth(k - 1) * charWidth_;
          // stop sums the set widths alone, so a long field does not shift later stops. With
          // widths 5 and 15 and a charWidth_ of 10, a first field of 70 pixels puts the second at
          // 80 instead of 50, but a short second field leaves the third at 200.
          x = std::max(stop, x + charWidth_);
        }
        xs.push_back(x);
        x += metrics.horizontalAdvance(fields[k]);
        fits = x <= width_;
      }
      // Nothing is drawn until the whole line is known to fit. A fitting tabbed line starts at the
      // left edge even when centred_ is set.
      if (fits) {
        Room(lineHeight_);
        for (qsizetype k = 0; k < fields.size(); ++k)
          painter_.drawText(xs[static_cast<std::size_t>(k)], y_ + metrics.ascent(), fields[k]);
        y_ += lineHeight_;
        return;
      }
    }
    QString plain = text;
    // In a line that is too wide the tabs become blanks, so that WrapText can break there.
    plain.replace(QLatin1Char('\t'), QLatin1Char(' '));
    for (const QString& piece : WrapText(plain, metrics, width_)) {
      Room(lineHeight_);
      const int x = centred_ ? std::max((width_ - metrics.horizontalAdvance(piece)) / 2, 0) : 0;
      painter_.drawText(x, y_ + metrics.ascent(), piece);
      y_ += lineHeight_;
    }
  }

  QPagedPaintDevice& device_;
  QPainter& painter_;
  int width_ = 0, height_ = 0;
  int points_ = 11;
  int lineHeight_ = 1;
  int charWidth_ = 1;
  bool centred_ = false;
  bool diagram_ = false;
  std::vector<int> tabs_;
  std::string line_;
  int y_ = 0;
};

void RenderCertificate(const PrintJob& job, QPagedPaintDevice& device, QPainter& painter) {
  const QRect page(QPoint(0, 0), device.pageLayout().paintRectPixels(device.logicalDpiY()).size());
  // The fields go where the background leaves room for them.
  QRect area = page;
  if (job.backgroundLoaded) {
    const QImage background(QString::fromStdString(job.backgroundFile));
    // LoadQVCertBackGround only asked whether the file can be read; it is decoded here, and if
    // that fails the fields are placed on the whole page.
    if (!background.isNull()) {
      const QSize size = background.size().scaled(page.size(), Qt::KeepAspectRatio);
      area = QRect(page.center() - QPoint(size.width() / 2, size.height() / 2), size);
      painter.drawImage(area, background);
    }
  }
  // at is the text's top as a share of the area's height, so the fields keep their place on the
  // picture at any page size: 0.44 of 3000 pixels is 1320.
  auto line = [&](const QString& text, int points, bool bold, double at) {
    QFont font(PrintFontFamily());
    font.setPointSize(points);
    font.setBold(bold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int height = painter.fontMetrics().lineSpacing();
    const int y = area.top() + static_cast<int>(area.height() * at);
    painter.drawText(QRect(area.left(), y, area.width(), height), Qt::AlignHCenter | Qt::AlignTop,
                     text);
  };
  line(QString::fromStdString(job.name), 28, true, 0.44);
  line(QString::fromStdString(job.date), 14, false, 0.60);
  if (!job.score.empty()) line(QString::fromStdString(job.score), 14, false, 0.66);
}

}  // namespace

bool RenderPrintJob(const PrintJob& job, QPagedPaintDevice& device) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  if (job.kind == kPrintCertificateNoPass || job.kind == kPrintCertificatePassed) {
    RenderCertificate(job, device, painter);
  } else {
    MarkupPainter markup(device, painter);
    markup.Run(job.text);
  }
  return painter.end();
}

void InitZOVPrint() {
  // The job is prepared as its parts arrive; nothing is to be reset here, as
  // a certificate's fields come before the second call.
}

void SetQVMoveList(const std::string& text, int mode) {
  std::string& job = Layer().job.text;
  if (mode == 1) job.clear();
  job += text;
}

void SetQVCertValue(const std::string& text, int field) {
  PrintJob& job = Layer().job;
  switch (field) {
    case kCertificateName:
      job.name = text;
      break;
    case kCertificateDate:
      job.date = text;
      break;
    case kCertificateScore:
      job.score = text;
      break;
    default:
      break;
  }
}

int SetQVCertBGId(int id) {
  const bool known = id == 404 || (id >= 501 && id <= 504);
  // An unknown id clears the choice. The loaded flag falls in either case, so a picture loaded for
  // an earlier id is not drawn with the new one.
  Layer().job.background = known ? id : 0;
  Layer().job.backgroundLoaded = false;
  return known ? 1 : 0;
}

int LoadQVCertBackGround() {
  PrintJob& job = Layer().job;
  if (job.background == 0) return 0;
  std::string folder = Layer().certificateFolder;
  if (folder.empty()) folder = DataFolder() + "/Print";
  const std::string file = folder + "/Cert" + std::to_string(job.background) + ".png";
  QImageReader reader(QString::fromStdString(file));
  job.backgroundLoaded = reader.canRead();
  job.backgroundFile = job.backgroundLoaded ? file : std::string();
  return job.backgroundLoaded ? 1 : 0;
}

void LoadPalette(const void*) {}

void StartPrint(const std::string& title, int, int kind) {
  // The job's texts go with it: the next job starts empty.
  PrintJob job = std::exchange(Layer().job, PrintJob{});
  job.title = title;
  job.kind = kind;
  // The observer gets jobs that are not printed as well: it runs before the empty text check and
  // before the dialog can be cancelled.
  if (Layer().observer) Layer().observer(job);
  if (kind == kPrintTextJob && job.text.empty()) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromStdString(title));
  if (!Layer().outputFile.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(Layer().outputFile));
  } else {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QString::fromStdString(title));
    // The game waits while the user chooses, as with every dialog.
    if (RunModalDialog(&dialog, true) != QDialog::Accepted) return;
  }
  RenderPrintJob(job, printer);
}

void SetPrintOutputFile(const std::string& pdfPath) {
  Layer().outputFile = pdfPath;
}

void SetPrintJobObserver(std::function<void(const PrintJob& job)> observer) {
  Layer().observer = std::move(observer);
}

void SetCertificateFolder(const std::string& folder) {
  Layer().certificateFolder = folder;
}

}  // namespace qv
