/*
 * Turns the XML text of a tutorial into a TutorialDocument in one forward pass. ParseTutorialLevel
 * walks the root and hands each stage to ReadStage, which passes the layout and the hints on to
 * their own readers. They all share one stream reader: a function that advances it from a start
 * tag must leave it at that element's end, or the caller's loop would lose its place among the
 * siblings. Faulty pieces and hints are dropped quietly, while XML errors are looked at once,
 * after the pass.
 */
#include "minigames/ui/tutorial_reader.h"

#include <QXmlStreamReader>
#include <optional>

#include "platform/native_path.h"

namespace qv {
namespace {

bool Named(const QXmlStreamReader& xml, const char* name) {
  return xml.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

std::optional<QString> Attribute(const QXmlStreamReader& xml, const char* name) {
  for (const QXmlStreamAttribute& attribute : xml.attributes())
    if (attribute.name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
      return attribute.value().toString();
  return std::nullopt;
}

// A board coordinate: 0..7, or a file letter a..h.
std::optional<int> Coordinate(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString value = text->trimmed();
  // A letter counts from a, so both c and C give 2. Letters are accepted for rows as well as for
  // columns.
  if (value.size() == 1 && value[0].toLower() >= QLatin1Char('a') &&
      value[0].toLower() <= QLatin1Char('h'))
    return value[0].toLower().unicode() - 'a';
  bool ok = false;
  const int number = value.toInt(&ok);
  if (!ok || number < 0 || number > 7) return std::nullopt;
  return number;
}

// Missing and unreadable text both give the fallback, so a level whose number is given as x gets
// -1.
int Integer(const std::optional<QString>& text, int fallback) {
  if (!text) return fallback;
  bool ok = false;
  const int number = text->trimmed().toInt(&ok);
  return ok ? number : fallback;
}

// The text an element holds before its first child element; the reader is
// left at the element's end.
QString FirstText(QXmlStreamReader& xml) {
  QString text;
  bool seenChild = false;
  // The start tag is already consumed, so the element itself counts as depth 1 and its own end tag
  // brings the count to 0.
  int depth = 1;
  // atEnd also turns true on an XML error, which ends the loop when the text breaks off.
  while (depth > 0 && !xml.atEnd()) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartElement:
        seenChild = true;
        ++depth;
        break;
      case QXmlStreamReader::EndElement:
        --depth;
        break;
      case QXmlStreamReader::Characters:
        if (!seenChild && depth == 1) text += xml.text();
        break;
      default:
        break;
    }
  }
  return text.trimmed();
}

// The square attributes of a piece or show element; false drops the element.
bool ReadSquare(const QXmlStreamReader& xml, std::string& type, int& col, int& row) {
  const std::optional<QString> typeText = Attribute(xml, "type");
  const std::optional<int> c = Coordinate(Attribute(xml, "col"));
  const std::optional<int> r = Coordinate(Attribute(xml, "row"));
  // The outputs are written only when all three attributes are good.
  if (!typeText || !c || !r) return false;
  type = typeText->toStdString();
  col = *c;
  row = *r;
  return true;
}

void ReadLayout(QXmlStreamReader& xml, TutorialStage& stage) {
  while (xml.readNextStartElement()) {
    TutorialPiece piece;
    if (Named(xml, "piece") && ReadSquare(xml, piece.type, piece.col, piece.row))
      stage.pieces.push_back(piece);
    // Without this the next readNextStartElement would meet the piece's own end tag, return false
    // and end the loop after one child.
    xml.skipCurrentElement();
  }
}

void ReadHints(QXmlStreamReader& xml, TutorialStage& stage) {
  while (xml.readNextStartElement()) {
    TutorialShow show;
    if (Named(xml, "show") && ReadSquare(xml, show.type, show.col, show.row)) {
      bool keep = true;
      // A second square that is given must lie on the board too.
      for (auto [name, field] : {std::pair{"tcol", &show.tcol}, std::pair{"trow", &show.trow}}) {
        const std::optional<QString> text = Attribute(xml, name);
        // Without the attribute the field keeps its default; a bad value drops the whole hint
        // instead.
        if (!text) continue;
        const std::optional<int> value = Coordinate(text);
        if (!value)
          keep = false;
        else
          *field = *value;
      }
      show.action = Integer(Attribute(xml, "action"), 0);
      if (keep) stage.shows.push_back(show);
    }
    xml.skipCurrentElement();
  }
}

void ReadStage(QXmlStreamReader& xml, TutorialStage& stage) {
  bool first = true;
  bool layout = false;
  while (xml.readNextStartElement()) {
    if (first) {
      first = false;
      // The first child carries the text, whatever else it is.
      stage.text = FirstText(xml).toStdString();
      // FirstText has consumed the element, so a boardlayout standing first is taken as text and
      // not as a layout.
      continue;
    }
    // The first element of each name counts; a later one of the same name falls through to the
    // skip.
    if (Named(xml, "boardlayout") && !layout) {
      layout = true;
      ReadLayout(xml, stage);
    } else if (Named(xml, "hints") && !stage.hasHints) {
      // Set before reading, so an empty hints element still counts as present.
      stage.hasHints = true;
      ReadHints(xml, stage);
    } else if (Named(xml, "status") && !stage.hasStatus) {
      stage.hasStatus = true;
      stage.status = FirstText(xml).toStdString();
    } else {
      xml.skipCurrentElement();
    }
  }
}

}  // namespace

TutorialReadResult ParseTutorialLevel(const std::string& bytes, TutorialDocument& level,
                                      std::string& error) {
  level = TutorialDocument{};
  QXmlStreamReader xml(QByteArray::fromStdString(bytes));
  std::string wrongRoot;
  if (xml.readNextStartElement()) {
    if (!Named(xml, "level")) {
      wrongRoot = "First Tag should be 'level'.";
    } else {
      level.number = Integer(Attribute(xml, "no"), -1);
      while (xml.readNextStartElement()) {
        if (Named(xml, "stage")) {
          // The stage is added before it is read, so one without usable content still keeps its
          // place in the order.
          level.stages.emplace_back();
          ReadStage(xml, level.stages.back());
        } else {
          xml.skipCurrentElement();
        }
      }
      // The rest of the file must be well formed too.
      while (!xml.atEnd())
        xml.readNext();
    }
  }
  if (wrongRoot.empty() && !xml.hasError()) return TutorialReadResult::kOk;
  const std::string words = !wrongRoot.empty() ? wrongRoot : xml.errorString().toStdString();
  error = words + " At line " + std::to_string(xml.lineNumber()) + ", column " +
          std::to_string(xml.columnNumber()) + ".";
  // Stages read before the error are thrown away, so the caller does not get half a level.
  level = TutorialDocument{};
  return TutorialReadResult::kMalformed;
}

TutorialReadResult ReadTutorialLevel(const std::string& path, TutorialDocument& level,
                                     std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return TutorialReadResult::kCannotOpen;
  const TutorialReadResult result = ParseTutorialLevel(bytes, level, error);
  // Only malformed text has a message to extend; when the file cannot be read, level and error
  // stay as the caller passed them.
  if (result == TutorialReadResult::kMalformed)
    error = "Error inside file '" + path + "'.\n" + error;
  return result;
}

}  // namespace qv
