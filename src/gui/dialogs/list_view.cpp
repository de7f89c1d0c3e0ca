#include "gui/dialogs/list_view.h"

#include "app/app_state.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QTableView>
#include <QTreeView>

#include <array>
#include <charconv>
#include <optional>

namespace qv {

namespace {

const char* const kSortImageNames[3] = {"!IDB_PLAYSTATISTICS_HEADER_EMPTY",
                                        "!IDB_PLAYSTATISTICS_HEADER_ASC",
                                        "!IDB_PLAYSTATISTICS_HEADER_DSC"};

// The GUI thread's alone (checked in the check build).
std::function<QPixmap(const std::string&)>& SortImageSource() {
  QV_ASSERT_GUI_THREAD();
  static std::function<QPixmap(const std::string&)> source;
  return source;
}
// The GUI thread's alone (checked in the check build).
std::optional<std::array<QPixmap, 3>>& SortImages() {
  QV_ASSERT_GUI_THREAD();
  static std::optional<std::array<QPixmap, 3>> sortImages;
  return sortImages;
}
// The GUI thread's alone (checked in the check build).
ProfileReader& ListProfileReader() {
  QV_ASSERT_GUI_THREAD();
  static ProfileReader reader;
  return reader;
}
// The GUI thread's alone (checked in the check build).
ProfileWriter& ListProfileWriter() {
  QV_ASSERT_GUI_THREAD();
  static ProfileWriter writer;
  return writer;
}

QPixmap DrawnSortImage(int index) {
  QPixmap pixmap(kSortImageSize, kSortImageSize);
  pixmap.fill(Qt::transparent);
  if (index == kSortImageNone) return pixmap;
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x30, 0x30, 0x30));
  if (index == kSortImageAscending) {
    painter.drawPolygon(QPolygonF({{8.5, 4}, {14, 12}, {3, 12}}));
  } else {
    painter.drawPolygon(QPolygonF({{3, 5}, {14, 5}, {8.5, 13}}));
  }
  return pixmap;
}

int ColumnCount(const std::vector<ListViewColumn>& table) {
  int n = 0;
  while (n < static_cast<int>(table.size()) && table[static_cast<size_t>(n)].inUse != 0)
    ++n;
  return n;
}

// Reads the numbers "count w1 w2 ..." of a saved value; each number after the
// first follows one blank.
std::optional<std::vector<int>> ParseWidths(std::string_view value, int count) {
  const char* pos = value.data();
  const char* end = value.data() + value.size();
  int first = 0;
  auto [next, error] = std::from_chars(pos, end, first);
  if (error != std::errc() || first != count) return std::nullopt;
  std::vector<int> widths;
  pos = next;
  for (int i = 0; i < count; ++i) {
    if (pos >= end || *pos != ' ') return std::nullopt;
    int width = 0;
    auto [after, err] = std::from_chars(pos + 1, end, width);
    if (err != std::errc()) return std::nullopt;
    widths.push_back(width);
    pos = after;
  }
  return widths;
}

}  // namespace

void SetSortImageSource(std::function<QPixmap(const std::string& name)> source) {
  SortImageSource() = std::move(source);
}

bool CreateSortImageList() {
  std::array<QPixmap, 3> images;
  SortImages().reset();
  for (int i = 0; i < 3; ++i) {
    QPixmap image = SortImageSource() ? SortImageSource()(kSortImageNames[i]) : DrawnSortImage(i);
    if (image.isNull()) return false;
    if (image.size() != QSize(kSortImageSize, kSortImageSize)) {
      image = image.scaled(kSortImageSize, kSortImageSize, Qt::IgnoreAspectRatio,
                           Qt::SmoothTransformation);
    }
    images[static_cast<size_t>(i)] = image;
  }
  SortImages() = images;
  return true;
}

bool DestroySortImageList() {
  SortImages().reset();
  return true;
}

bool SortImageListExists() {
  return SortImages().has_value();
}

QPixmap SortImage(int index) {
  if (!SortImages() || index < 0 || index > 2) return QPixmap();
  return (*SortImages())[static_cast<size_t>(index)];
}

QHeaderView* ListViewHeader(QAbstractItemView* list) {
  if (auto* tree = qobject_cast<QTreeView*>(list)) return tree->header();
  if (auto* table = qobject_cast<QTableView*>(list)) return table->horizontalHeader();
  return nullptr;
}

bool SetListViewSortImages(QAbstractItemView* list) {
  QHeaderView* header = ListViewHeader(list);
  if (header == nullptr) return false;
  header->setSortIndicatorShown(false);  // the images show the order instead
  return true;
}

bool SetListViewColumnImage(QAbstractItemView* list, int column, int image) {
  if (list == nullptr || list->model() == nullptr || !SortImages() || image < 0 || image > 2) {
    return false;
  }
  return list->model()->setHeaderData(column, Qt::Horizontal, QIcon(SortImage(image)),
                                      Qt::DecorationRole);
}

bool SetListViewColumnImages(QAbstractItemView* list,
                             const std::vector<std::pair<int, int>>& columnImages) {
  for (const auto& [column, image] : columnImages) {
    if (!SetListViewColumnImage(list, column, image)) return false;
  }
  return true;
}

bool ReadListViewColumns(QAbstractItemView* list, std::vector<ListViewColumn>& table) {
  QHeaderView* header = ListViewHeader(list);
  const int n = ColumnCount(table);
  for (int i = 0; i < n; ++i) {
    if (header == nullptr || i >= header->count()) continue;
    table[static_cast<size_t>(i)].width = header->sectionSize(i);
    table[static_cast<size_t>(i)].order = header->visualIndex(i);
  }
  return true;
}

bool FitListViewColumns(QAbstractItemView* list, std::vector<ListViewColumn>& table, int first) {
  QHeaderView* header = ListViewHeader(list);
  if (header == nullptr) return true;
  list->setUpdatesEnabled(false);
  for (int column : FitColumnWidths(table, list->viewport()->width(), first)) {
    if (column < header->count())
      header->resizeSection(column, table[static_cast<size_t>(column)].width);
  }
  list->setUpdatesEnabled(true);
  list->viewport()->update();
  return true;
}

void SetListViewProfile(ProfileReader reader, ProfileWriter writer) {
  ListProfileReader() = std::move(reader);
  ListProfileWriter() = std::move(writer);
}

namespace {

bool UserIniReady() {
  return ListProfileReader() || TheAppState() != nullptr;
}

std::string ReadValue(std::string_view section, std::string_view key) {
  if (ListProfileReader()) return ListProfileReader()(section, key);
  return GetProfileString(UserIniPath(), section, key, "", 255);
}

bool WriteValue(std::string_view section, std::string_view key, std::string_view value) {
  if (ListProfileWriter()) return ListProfileWriter()(section, key, value);
  return WriteProfileString(UserIniPath(), section, key, value);
}

}  // namespace

bool SaveListViewColumns(QAbstractItemView* list, int count, std::string_view section,
                         std::string_view key) {
  if (list == nullptr || !UserIniReady() || count <= 0) return false;
  std::vector<ListViewColumn> table(static_cast<size_t>(count), ListViewColumn{1, 0, 0, 0});
  ReadListViewColumns(list, table);
  std::string value = std::to_string(count);
  for (const ListViewColumn& column : table)
    value += " " + std::to_string(column.width);
  return WriteValue(section, key, value);
}

bool RestoreListViewColumns(QAbstractItemView* list, int count, std::string_view section,
                            std::string_view key) {
  if (list == nullptr || !UserIniReady() || count <= 0) return false;
  std::string value = ReadValue(section, key);
  if (value.size() > 255) value.resize(255);
  const std::optional<std::vector<int>> widths = ParseWidths(value, count);
  if (!widths) return false;
  std::vector<ListViewColumn> table(static_cast<size_t>(count), ListViewColumn{1, 0, 0, 0});
  ReadListViewColumns(list, table);
  for (int i = 0; i < count; ++i) {
    table[static_cast<size_t>(i)].width = (*widths)[static_cast<size_t>(i)];
  }
  FitListViewColumns(list, table, 0);
  return true;
}

}  // namespace qv
