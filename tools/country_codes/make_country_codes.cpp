// Writes the country list of the online account dialog from Debian's
// iso-codes table: one line per country, its name and its two-letter code
// in lower case in parentheses, sorted by name, lines ended by CR LF.
//   make_country_codes <iso_3166-1.json> <output file>
#include <QByteArray>
#include <QCollator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Longer lines are cut by the dialog's reader.
constexpr int kLineLimit = 127;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_country_codes <iso_3166-1.json> <output file>\n");
    return 2;
  }
  QFile input(QString::fromLocal8Bit(argv[1]));
  if (!input.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "make_country_codes: cannot read %s\n", argv[1]);
    return 1;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &error);
  const QJsonArray entries = document.object().value("3166-1").toArray();
  if (document.isNull() || entries.isEmpty()) {
    std::fprintf(stderr, "make_country_codes: no countries in %s\n", argv[1]);
    return 1;
  }
  std::vector<QString> lines;
  for (const QJsonValue& value : entries) {
    const QJsonObject entry = value.toObject();
    const QString name = entry.value("name").toString().simplified();
    const QString code = entry.value("alpha_2").toString().toLower();
    if (name.isEmpty() || code.size() != 2) continue;
    const QString line = name + " (" + code + ")";
    if (line.toUtf8().size() > kLineLimit) continue;
    lines.push_back(line);
  }
  QCollator collator{QLocale::c()};
  std::sort(lines.begin(), lines.end(),
            [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  QFile output(QString::fromLocal8Bit(argv[2]));
  if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::fprintf(stderr, "make_country_codes: cannot write %s\n", argv[2]);
    return 1;
  }
  for (const QString& line : lines)
    output.write(line.toUtf8() + "\r\n");
  return output.flush() ? 0 : 1;
}
