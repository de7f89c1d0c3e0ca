#include "database/ui/saved_queries.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/app_state.h"
#include "app/text_table.h"
#include "database/ui/data_query_page.h"
#include "database/ui/query_parser.h"
#include "gui/dialogs/message_box.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

std::string SectionOf(std::string_view name) {
  return std::string(kQuerySectionPrefix) + std::string(name);
}

std::string DataKey(int row, int cell) {
  return "data_" + std::to_string(row) + "_" + std::to_string(cell);
}

std::string TextKey(int row, int cell) {
  return "text_" + std::to_string(row) + "_" + std::to_string(cell);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// The file could not be written: say so, with the system's reason.
void ShowWriteFailure(const std::string& path, int error) {
  std::string text = "Cannot write " + path;
  if (error != 0) text += ": " + std::string(std::strerror(error));
  ShowMessageBox(text, kMbOk | kMbIconWarning);
}

QString Text(int id) {
  return QString::fromStdString(LoadText(id));
}

}  // namespace

std::string QueryIniPath() {
  return (std::filesystem::path(UserFolder()) / "Query.ini").string();
}

std::vector<std::string> SavedQueryNames(const std::string& path) {
  std::vector<std::string> names;
  for (const std::string& section : ProfileSectionNames(path)) {
    if (!StartsWithNoCase(section, kQuerySectionPrefix)) continue;
    // A name too long to list stays in the file untouched.
    if (section.size() > kQuerySectionMaxLength) continue;
    names.push_back(section.substr(kQuerySectionPrefix.size()));
  }
  return names;
}

std::string TrimQueryName(std::string_view name) {
  std::size_t end = name.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(name[end - 1])))
    --end;
  return std::string(name.substr(0, end));
}

bool IsValidQueryName(std::string_view name) {
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    // Bytes of a UTF-8 character above ASCII count as printable.
    if (u < 0x20 || u == 0x7F) return false;
    if (c == '[' || c == ']' || c == ';') return false;
  }
  return true;
}

void ReadQuery(const std::string& name, const std::string& path, db::QueryRecord& record) {
  record = db::QueryRecord{};
  ProfileDocument file;
  file.Load(path);
  std::string section = SectionOf(name);
  for (int row = 0; row < db::kQueryRows; ++row) {
    for (int cell = 0; cell < db::kQueryColumns; ++cell) {
      db::QueryCell& c = record.cells[row][cell];
      std::string data = file.GetString(section, DataKey(row, cell), "", 31);
      if (!data.empty()) c.field = static_cast<std::uint32_t>(ParseProfileInt(data));
      c.SetText(file.GetString(section, TextKey(row, cell), "", 63));
    }
  }
}

bool StoreQuery(const std::string& name, const std::string& path, const db::QueryRecord& record) {
  ProfileDocument file;
  file.Load(path);
  std::string section = SectionOf(name);
  for (int row = 0; row < db::kQueryRows; ++row) {
    for (int cell = 0; cell < db::kQueryColumns; ++cell) {
      const db::QueryCell& c = record.cells[row][cell];
      file.WriteInt(section, DataKey(row, cell), static_cast<int>(c.field));
      file.WriteString(section, TextKey(row, cell), c.Text());
    }
  }
  return file.Save(path);
}

bool RemoveQuery(const std::string& name, const std::string& path) {
  ProfileDocument file;
  if (!file.Load(path)) return !std::filesystem::exists(path);
  file.DeleteSection(SectionOf(name));
  return file.Save(path);
}

// ---------------------------------------------------------------------------
// The dialog

QueryDialog::QueryDialog(QWidget* parent, std::string path, db::QueryRecord* record, Mode mode)
    : QDialog(parent), path_(std::move(path)), record_(record), mode_(mode) {
  setObjectName(QStringLiteral("id203"));
  setWindowTitle(mode == kLoad ? Text(1394) : QStringLiteral("Save Query"));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("id2123"));
  list_->setSortingEnabled(true);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("id2129"));
  name_->setMaxLength(kQueryNameMaxLength);
  ok_ = new QPushButton(mode == kLoad ? Text(1393) : QStringLiteral("&Save"), this);
  ok_->setObjectName(QStringLiteral("id1"));
  ok_->setDefault(true);
  ok_->setEnabled(false);
  cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
  cancel_->setObjectName(QStringLiteral("id2"));
  delete_ = new QPushButton(QStringLiteral("&Delete"), this);
  delete_->setObjectName(QStringLiteral("id2126"));
  delete_->setEnabled(false);
  rename_ = new QPushButton(QStringLiteral("&Rename"), this);
  rename_->setObjectName(QStringLiteral("id2132"));
  rename_->hide();

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("Query List:"), this), 0, 0);
  grid->addWidget(list_, 1, 0, 4, 1);
  grid->addWidget(new QLabel(QStringLiteral("Query Name:"), this), 5, 0);
  grid->addWidget(name_, 6, 0);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addWidget(delete_);
  buttons->addWidget(rename_);
  buttons->addStretch(1);
  grid->addLayout(buttons, 1, 1, 6, 1);
  resize(360, 260);

  for (const std::string& name : SavedQueryNames(path_)) {
    list_->addItem(QString::fromStdString(name));
  }
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] {
    SelectionChanged();
    if (!name_->text().isEmpty()) Perform();
    accept();
  });
  connect(name_, &QLineEdit::textChanged, this, [this] { NameEdited(); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (Perform()) {
      accept();
    } else {
      name_->setFocus();
    }
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  if (list_->count() > 0) {
    list_->setCurrentRow(0);
    SelectionChanged();
  }
  name_->setFocus();
}

void QueryDialog::SelectionChanged() {
  QListWidgetItem* item = list_->currentItem();
  if (item == nullptr || !item->isSelected()) return;
  name_->setText(item->text());
  delete_->setEnabled(true);
  ok_->setEnabled(true);
}

void QueryDialog::SelectEntryStartingWith(const QString& text) {
  QSignalBlocker quiet(list_);
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->text().startsWith(text, Qt::CaseInsensitive)) {
      list_->setCurrentRow(row);
      delete_->setEnabled(true);
      if (mode_ == kLoad) ok_->setEnabled(true);
      return;
    }
  }
  list_->clearSelection();
  list_->setCurrentRow(-1);
  delete_->setEnabled(false);
  if (mode_ == kLoad) ok_->setEnabled(false);
}

void QueryDialog::NameEdited() {
  QString text = name_->text();
  if (text.isEmpty()) {
    ok_->setEnabled(false);
    delete_->setEnabled(false);
    QSignalBlocker quiet(list_);
    list_->clearSelection();
    list_->setCurrentRow(-1);
    return;
  }
  ok_->setEnabled(true);
  SelectEntryStartingWith(text);
}

bool QueryDialog::Perform() {
  std::string name = name_->text().toStdString();
  if (mode_ == kLoad) {
    ReadQuery(name, path_, *record_);
    return true;
  }
  return WriteQuery(name) == 0;
}

int QueryDialog::WriteQuery(const std::string& typed) {
  std::string name = TrimQueryName(typed);
  if (!IsValidQueryName(name)) {
    ShowMessageBox(LoadText(1397), kMbOk);
    return 1;
  }
  QString shown = QString::fromStdString(name);
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->text().compare(shown, Qt::CaseInsensitive) == 0) {
      if (ShowMessageBox(LoadText(1399), kMbYesNo | kMbIconQuestion) != kIdYes) return 1;
      break;
    }
  }
  errno = 0;
  if (!StoreQuery(name, path_, *record_)) {
    ShowWriteFailure(path_, errno);
    return 1;
  }
  return 0;
}

void QueryDialog::DeleteSelected() {
  QListWidgetItem* item = list_->currentItem();
  if (item == nullptr || !item->isSelected()) return;
  if (ShowMessageBox(LoadText(1396), kMbYesNo | kMbIconQuestion) != kIdYes) return;
  errno = 0;
  if (!RemoveQuery(item->text().toStdString(), path_)) {
    ShowWriteFailure(path_, errno);
    return;
  }
  {
    QSignalBlocker quiet(list_);
    delete list_->takeItem(list_->row(item));
    list_->clearSelection();
  }
  delete_->setEnabled(false);
  if (mode_ == kLoad) {
    name_->clear();
    ok_->setEnabled(false);
  }
}

int LoadQuery(DataQueryPage& page, const std::string& path) {
  db::QueryRecord record;
  QueryDialog dialog(&page, path, &record, QueryDialog::kLoad);
  int result = dialog.exec();
  if (result == QDialog::Accepted) {
    page.Advanced()->Load(record);
    page.ShowQuerySubPage(1);
  }
  return result;
}

int SaveQuery(DataQueryPage& page, const std::string& path) {
  db::QueryRecord record;
  if (page.ShownSubPage() == 0) {
    db::BuildBasicQuery(record, page.Basic()->Input(), false);
  } else {
    db::BuildAdvancedQuery(record, page.Advanced()->Input(true), false);
  }
  QueryDialog dialog(&page, path, &record, QueryDialog::kSave);
  return dialog.exec();
}

}  // namespace qv
