// The status icons of the Player List's pages, composed at run time from the
// skin's community glyphs: 162 icons of three 15-pixel cells (reward star,
// relation, activity) for the Online Players page and 72 of two cells
// (reward star, state) for the Friends and Ignored pages, each with the face
// of a selected row beside the normal one. Their order is that of
// PlayerIconIndex and FriendIconIndex. A star mask cuts the level's stars out
// of the reward colour; magenta is transparent. Main thread only.
#pragma once

#include <QIcon>
#include <QImage>
#include <functional>
#include <string_view>
#include <vector>

namespace qv {

// A glyph by its name in the skin's community index; a null image when the
// skin has none.
using GlyphLoader = std::function<QImage(std::string_view name)>;

// One composed icon (45 x 15, or 30 x 15 for a friend icon), with alpha; a
// null image when a glyph it needs is missing.
QImage ComposePlayerIcon(int index, bool selected, const GlyphLoader& load);
QImage ComposeFriendIcon(int index, bool selected, const GlyphLoader& load);

// The glyphs of the skin in use (the folder of its resource library), as
// stored and with their magenta made transparent.
QImage SkinCommunityGlyph(std::string_view name);
QImage TransparentGlyph(std::string_view name);

// The pages' icon lists, built from the skin in use when first asked for
// and again once another skin is in use. An index out of range gives a null
// icon.
QIcon PlayerIcon(int index);
QIcon FriendIcon(int index);

}  // namespace qv
