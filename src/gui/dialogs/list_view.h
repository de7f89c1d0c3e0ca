// Helpers of the report-style list views (player lists, ladders, statistics):
// sort arrows in the column headers, taken from the skin, and column widths
// kept per user and scaled to the list's width when the list opens again.
#pragma once

#include "gui/util/desktop_utils.h"

#include <QPixmap>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QAbstractItemView;
class QHeaderView;

namespace qv {

// The sort images: 0 column not sorted, 1 ascending, 2 descending.
inline constexpr int kSortImageNone = 0;
inline constexpr int kSortImageAscending = 1;
inline constexpr int kSortImageDescending = 2;
inline constexpr int kSortImageSize = 17;

// Where the sort pictures come from: the skin's resources by name
// ("!IDB_PLAYSTATISTICS_HEADER_EMPTY", "..._ASC", "..._DSC"); a null pixmap
// means the skin lacks it. Without a source the arrows are drawn here.
void SetSortImageSource(std::function<QPixmap(const std::string& name)> source);
// Makes (or refills) the sort images; false when a picture is missing.
bool CreateSortImageList();
bool DestroySortImageList();
bool SortImageListExists();
QPixmap SortImage(int index);

// The header of a list view, or null.
QHeaderView* ListViewHeader(QAbstractItemView* list);
// Readies the list's header for the sort images; false without a header.
bool SetListViewSortImages(QAbstractItemView* list);
// Shows the image on the column's header; false when the list refuses it.
bool SetListViewColumnImage(QAbstractItemView* list, int column, int image);
// Applies (column, image) pairs in order, stopping at the first refusal.
bool SetListViewColumnImages(QAbstractItemView* list,
                             const std::vector<std::pair<int, int>>& columnImages);

// Column tables (ListViewColumn of the shell utilities).
bool ReadListViewColumns(QAbstractItemView* list, std::vector<ListViewColumn>& table);
// Shares the list's client width out among the columns shown at positions
// first and later (first == number of columns: all but the last shown one).
bool FitListViewColumns(QAbstractItemView* list, std::vector<ListViewColumn>& table, int first);

// The user's ini (UserIniPath) through the profile calls; nothing is saved or
// restored before the application state exists. Another store may be put in
// its place (both null: back to the user's ini).
using ProfileReader = std::function<std::string(std::string_view section, std::string_view key)>;
using ProfileWriter =
    std::function<bool(std::string_view section, std::string_view key, std::string_view value)>;
void SetListViewProfile(ProfileReader reader, ProfileWriter writer);

// Saves "count w1 w2 ..." under the section and key; restores such a value
// when its count matches and it holds every width, stretching the widths to
// the list's present width.
bool SaveListViewColumns(QAbstractItemView* list, int count, std::string_view section,
                         std::string_view key);
bool RestoreListViewColumns(QAbstractItemView* list, int count, std::string_view section,
                            std::string_view key);

}  // namespace qv
