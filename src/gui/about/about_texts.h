// The About box's four texts, one row a line in the scroller's row codes
// (credits_scroller.h), and the slides only a text shows.
#pragma once

#include <string_view>
#include <vector>

namespace qv {

std::vector<std::string_view> AboutText();
std::vector<std::string_view> CreditsText();
std::vector<std::string_view> HistoryText();
std::vector<std::string_view> HiddenCreditsText();

// The portrait slides of the hidden credits: the slideshow skips them.
inline constexpr std::string_view kPortraitSlides[5] = {"PORTRAIT_KING.BMP", "PORTRAIT_QUEEN.BMP",
                                                        "PORTRAIT_ROOK.BMP", "PORTRAIT_BISHOP.BMP",
                                                        "PORTRAIT_KNIGHT.BMP"};

}  // namespace qv
