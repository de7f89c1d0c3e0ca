// make_help_files <manual.txt> <menus.txt> <encyclopedia.txt> <manual.pdf>
//                 <glossary.htm> <font.ttf> [<bold font.ttf>]
// writes the program's manual as a PDF (a title page, the table of contents
// with page numbers, then the chapters, every page numbered) and the chess
// glossary as an HTML page. The manual is set in the given font only, so the
// file does not depend on the fonts of the machine that builds it.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "help_source.h"
#include "reference/encyclopedia_index.h"

namespace {

using qv::HtmlEscape;
using qv::tools::ManualHeading;

constexpr double kMarginMm = 20;
constexpr int kBodyPoints = 10;
// Dots an inch of the layout (help_source.cpp's indents count on it).
constexpr int kDotsPerInch = 300;

bool Fail(const std::string& what) {
  std::fprintf(stderr, "make_help_files: %s\n", what.c_str());
  return false;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush()) || Fail("cannot write " + path);
}

std::string Style() {
  return "<style>"
         "h1 { font-size: 20pt; margin-top: 0; margin-bottom: 12px; page-break-before: always; }"
         "h2 { font-size: 14pt; margin-top: 18px; margin-bottom: 6px; }"
         "h3 { font-size: 11pt; margin-top: 12px; margin-bottom: 4px; }"
         "p { margin-top: 0; margin-bottom: 6px; }"
         "</style>";
}

std::string TitlePage(const std::string& title) {
  return "<p style=\"margin-top: 240px\" align=\"center\"><span style=\"font-size: 26pt;\"><b>" +
         HtmlEscape(title) + "</b></span></p>";
}

// The contents: one line per chapter and section, with its page once known.
std::string Contents(const std::vector<ManualHeading>& headings,
                     const std::map<std::string, int>& pages) {
  std::string html = "<h1>Contents</h1><table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\">";
  for (const ManualHeading& heading : headings) {
    if (heading.level > 2) continue;
    const auto page = pages.find(heading.anchor);
    const std::string number = page == pages.end() ? "000" : std::to_string(page->second);
    const std::string title = heading.level == 1
                                  ? "<b>" + HtmlEscape(heading.title) + "</b>"
                                  : "&nbsp;&nbsp;&nbsp;&nbsp;" + HtmlEscape(heading.title);
    html += "<tr><td>" + title + "</td><td align=\"right\">" + number + "</td></tr>";
  }
  return html + "</table>";
}

// The page each heading anchor starts on, counting from 1.
std::map<std::string, int> AnchorPages(QTextDocument& document) {
  std::map<std::string, int> pages;
  const double height = document.pageSize().height();
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      for (const QString& name : fragment.fragment().charFormat().anchorNames())
        pages[name.toStdString()] =
            static_cast<int>(layout->blockBoundingRect(block).top() / height) + 1;
    }
  }
  return pages;
}

bool WriteManual(const std::string& path, const std::string& title, const std::string& body,
                 const std::vector<ManualHeading>& headings, const QString& family) {
  QPdfWriter writer(QString::fromStdString(path));
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                        QPageLayout::Millimeter);
  writer.setResolution(kDotsPerInch);
  writer.setTitle(QString::fromStdString(title));
  writer.setCreator("make_help_files");
  const QRect area = writer.pageLayout().paintRectPixels(writer.resolution());
  const int footer = writer.resolution() / 3;

  QTextDocument document;
  document.documentLayout()->setPaintDevice(&writer);
  // No ligatures: a reader searching the PDF for "office" must find it.
  QFont font(family, kBodyPoints);
  font.setStyleStrategy(QFont::PreferNoShaping);
  document.setDefaultFont(font);
  document.setDocumentMargin(0);
  document.setPageSize(QSizeF(area.width(), area.height() - footer));
  // The contents list its own pages' numbers: lay out until they hold still.
  std::map<std::string, int> pages;
  for (int pass = 0; pass < 4; ++pass) {
    document.setHtml(QString::fromStdString("<html><head>" + Style() + "</head><body>" +
                                            TitlePage(title) + Contents(headings, pages) + body +
                                            "</body></html>"));
    std::map<std::string, int> found = AnchorPages(document);
    if (found == pages) break;
    pages = std::move(found);
  }
  for (const ManualHeading& heading : headings)
    if (pages.count(heading.anchor) == 0) return Fail("no page for " + heading.title);

  QPainter painter;
  if (!painter.begin(&writer)) return Fail("cannot write " + path);
  QFont small(family, 8);
  for (int page = 0; page < document.pageCount(); ++page) {
    if (page > 0) writer.newPage();
    painter.save();
    const QRectF view(0, page * document.pageSize().height(), document.pageSize().width(),
                      document.pageSize().height());
    painter.translate(0, -view.top());
    // A block pushed to the next page by a page break still reaches into this one.
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    if (page > 0) {
      painter.setFont(small);
      painter.drawText(QRect(0, area.height() - footer, area.width(), footer),
                       Qt::AlignHCenter | Qt::AlignBottom, QString::number(page + 1));
    }
  }
  return painter.end() || Fail("cannot finish " + path);
}

bool Run(char** argv, int argc) {
  std::ifstream manualIn(argv[1], std::ios::binary);
  std::ifstream menusIn(argv[2], std::ios::binary);
  std::ifstream encyclopediaIn(argv[3], std::ios::binary);
  if (!manualIn || !menusIn || !encyclopediaIn) return Fail("cannot read the sources");
  qv::tools::ManualSource source;
  qv::tools::MenuFile menus;
  std::vector<qv::tools::EncyclopediaEntry> entries;
  std::string error;
  if (!qv::tools::ReadManualSource(manualIn, source, error))
    return Fail(std::string(argv[1]) + ": " + error);
  if (!qv::tools::ReadMenuFile(menusIn, menus, error))
    return Fail(std::string(argv[2]) + ": " + error);
  if (!qv::tools::ReadEncyclopediaSource(encyclopediaIn, entries, error))
    return Fail(std::string(argv[3]) + ": " + error);
  std::string body;
  std::vector<ManualHeading> headings;
  if (!qv::tools::ManualHtml(source, menus, body, headings, error)) return Fail(error);

  QString family;
  for (int i = 6; i < argc; ++i) {
    const int font = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[i]));
    if (font < 0) return Fail(std::string("cannot load the font ") + argv[i]);
    if (family.isEmpty()) family = QFontDatabase::applicationFontFamilies(font).value(0);
  }
  return WriteManual(argv[4], source.title, body, headings, family) &&
         WriteFile(argv[5], qv::tools::GlossaryHtml(entries));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || argc > 8) {
    std::fprintf(stderr,
                 "usage: make_help_files <manual.txt> <menus.txt> <encyclopedia.txt> "
                 "<manual.pdf> <glossary.htm> <font.ttf> [<bold font.ttf>]\n");
    return 2;
  }
  // Drawn off screen: the build has no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  return Run(argv, argc) ? 0 : 1;
}
