/*
 * Composes small status icons from skin glyphs: an index is split into star level, colour and
 * state, each picks a glyph name, and Compose joins the glyphs under a mask. The composing
 * functions take the glyph loader as a parameter; the cached icons use SkinCommunityGlyph.
 * BuiltLists makes every icon on first use and again when the skin folder changes, and PlayerIcon
 * and FriendIcon hand out copies from it. A glyph that cannot be loaded gives an empty image or
 * icon, and its place in the list is kept.
 */
#include "community/ui/player_icons.h"

#include <QPainter>
#include <QPixmap>
#include <memory>
#include <string>

#include "community/reward_levels.h"
#include "gui/data/data_slots.h"
#include "gui/data/resource_manager.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// Side of one square cell in pixels: a player icon has three cells and is 45 wide, a friend icon
// has two and is 30 wide.
constexpr int kCell = 15;
constexpr const char* kStarColours[] = {"IDB_ICO_YELLOW", "IDB_ICO_ORANGE", "IDB_ICO_RED"};

std::string Sel(const char* name, bool selected) {
  return selected ? std::string(name) + "_SEL" : std::string(name);
}

// The star cell: the reward colour from the first star on; before it the
// empty cell (its dim form where the row is greyed).
std::string StarCell(int level, int colour, bool dim, bool selected) {
  // The coloured cells are used without a "_SEL" form, so a star looks the same on a selected row.
  if (level > 0) return kStarColours[colour];
  return Sel(dim ? "IDB_ICO_IGN_EMPTY" : "IDB_ICO_EMPTY", selected);
}

// Lays the cells side by side and keeps what the level's mask shows and is
// not magenta.
QImage Compose(const std::vector<std::string>& cells, const std::string& maskName,
               const GlyphLoader& load) {
  const QImage mask = load(maskName);
  const int width = static_cast<int>(cells.size()) * kCell;
  // A larger mask is accepted and read from its top left corner; a smaller one would be read
  // outside its bounds, so the icon is given up.
  if (mask.isNull() || mask.width() < width || mask.height() < kCell) return {};
  QImage icon(width, kCell, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Brings glyphs of any format to plain RGB for the colour test below. A glyph that failed to
    // load stays null through the conversion and is caught by the next check.
    const QImage cell = load(cells[i]).convertToFormat(QImage::Format_RGB32);
    if (cell.isNull() || cell.width() < kCell || cell.height() < kCell) return {};
    const int left = static_cast<int>(i) * kCell;
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) {
        const QRgb pixel = cell.pixel(x, y);
        // Dark mask pixels show the cell and light ones hide it: grey 127 is kept, 128 is left
        // transparent.
        const bool shown = qGray(mask.pixel(left + x, y)) < 128;
        if (shown && (pixel & 0xFFFFFF) != 0xFF00FF) icon.setPixel(left + x, y, pixel | 0xFF000000);
      }
  }
  return icon;
}

std::string MaskName(int level, bool small) {
  // Level 0 borrows the mask of level 1, so its small form is "IDB_ICO_STAR1_MASK_SMALL".
  return "IDB_ICO_STAR" + std::to_string(level == 0 ? 1 : level) + "_MASK" +
         (small ? "_SMALL" : "");
}

struct IconLists {
  std::string skinFolder;  // the skin the icons were built from
  std::vector<QIcon> players;
  std::vector<QIcon> friends;
};

std::string SkinFolder() {
  const ResourceManager* skin = DataSlotResources(kResourceSlot);
  return skin != nullptr ? skin->folder : std::string();
}

// The GUI thread's alone (checked in the check build).
std::unique_ptr<IconLists>& Lists() {
  QV_ASSERT_GUI_THREAD();
  static std::unique_ptr<IconLists> lists;
  return lists;
}

QIcon IconOf(const QImage& normal, const QImage& selected) {
  QIcon icon;
  // Returns an empty icon that is still stored, so the icons after it keep their index.
  if (normal.isNull()) return icon;
  icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(selected.isNull() ? normal : selected), QIcon::Selected);
  return icon;
}

const IconLists& BuiltLists() {
  std::unique_ptr<IconLists>& lists = Lists();
  // The reference returned below is good only until a call finds another skin folder and replaces
  // the lists, so callers copy the icon out.
  if (!lists || lists->skinFolder != SkinFolder()) {
    lists = std::make_unique<IconLists>();
    lists->skinFolder = SkinFolder();
    const GlyphLoader load = SkinCommunityGlyph;
    for (int i = 0; i < kPlayerIconCount; ++i)
      lists->players.push_back(
          IconOf(ComposePlayerIcon(i, false, load), ComposePlayerIcon(i, true, load)));
    for (int i = 0; i < kFriendIconCount; ++i)
      lists->friends.push_back(
          IconOf(ComposeFriendIcon(i, false, load), ComposeFriendIcon(i, true, load)));
  }
  return *lists;
}

}  // namespace

QImage ComposePlayerIcon(int index, bool selected, const GlyphLoader& load) {
  if (index < 0 || index >= kPlayerIconCount) return {};
  // The index is level * 27 + colour * 9 + relation * 3 + activity. Index 50 splits into 1, 2, 1
  // and 2: a red star, the friend cell and the play cell under the mask of star 1.
  const int level = index / 27;
  const int colour = index / 9 % 3;
  const int relation = index / 3 % 3;
  const int activity = index % 3;
  // An ignored player takes the greyed activity glyphs and, at level 0, the greyed empty star
  // cell.
  const bool ignored = relation == 2;
  static constexpr const char* kRelations[] = {"IDB_ICO_EMPTY", "IDB_ICO_FRIEND", "IDB_ICO_IGNORE"};
  static constexpr const char* kActivities[] = {"IDB_ICO_EMPTY", "IDB_ICO_WATCH", "IDB_ICO_PLAY"};
  static constexpr const char* kIgnoredActivities[] = {"IDB_ICO_IGN_EMPTY", "IDB_ICO_IGN_WATCH",
                                                       "IDB_ICO_IGN_PLAY"};
  return Compose({StarCell(level, colour, ignored, selected), Sel(kRelations[relation], selected),
                  Sel((ignored ? kIgnoredActivities : kActivities)[activity], selected)},
                 MaskName(level, false), load);
}

QImage ComposeFriendIcon(int index, bool selected, const GlyphLoader& load) {
  if (index < 0 || index >= kFriendIconCount) return {};
  // The index is level * 12 + colour * 4 + cell. Index 29 splits into 2, 1 and 1: an orange star
  // beside the greyed empty cell, under the small mask of star 2.
  const int level = index / 12;
  const int colour = index / 4 % 3;
  const int cell = index % 4;
  static constexpr const char* kStates[] = {"IDB_ICO_EMPTY", "IDB_ICO_IGN_EMPTY", "IDB_ICO_WATCH",
                                            "IDB_ICO_PLAY"};
  return Compose({StarCell(level, colour, cell == 1, selected), Sel(kStates[cell], selected)},
                 MaskName(level, true), load);
}

QImage SkinCommunityGlyph(std::string_view name) {
  const ResourceManager* skin = DataSlotResources(kResourceSlot);
  if (skin == nullptr) return {};
  // The glyphs keep an index of their own beside the skin's library.
  static std::string folder;
  static std::shared_ptr<ResourceManager> glyphs;
  QV_ASSERT_GUI_THREAD();
  // Opens the glyph index once per skin folder. If that failed, glyphs is still null and the next
  // call tries again.
  if (!glyphs || folder != skin->folder) {
    folder = skin->folder;
    glyphs = CreateResourceManager(folder + "/community.idx");
  }
  return glyphs ? getDIBByName(glyphs.get(), name) : QImage();
}

QImage TransparentGlyph(std::string_view name) {
  QImage image = SkinCommunityGlyph(name);
  if (image.isNull()) return image;
  // Converted first because the zero written below means transparent only in a format with an
  // alpha channel.
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF00FF) image.setPixel(x, y, 0);
  return image;
}

QIcon PlayerIcon(int index) {
  const IconLists& lists = BuiltLists();
  // An index outside the list, such as -1, gives an empty icon.
  if (index < 0 || index >= static_cast<int>(lists.players.size())) return {};
  return lists.players[static_cast<std::size_t>(index)];
}

QIcon FriendIcon(int index) {
  const IconLists& lists = BuiltLists();
  if (index < 0 || index >= static_cast<int>(lists.friends.size())) return {};
  return lists.friends[static_cast<std::size_t>(index)];
}

}  // namespace qv
