// The program's private window-message ids. The values are fixed: windows of
// every layer exchange them, and some are stored with tool-window state.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr std::uint32_t WM_QV_SPLASHQUIT = 0x8001;
inline constexpr std::uint32_t WM_QV_SETROOMRECT = 0x8102;
inline constexpr std::uint32_t WM_QV_GAMECHANGED = 0x8103;
inline constexpr std::uint32_t WM_QV_ADVICESTATE = 0x8108;
inline constexpr std::uint32_t WM_QV_ANALYSISPROGRESS = 0x8109;
inline constexpr std::uint32_t WM_QV_ONLINEEVENT = 0x810C;
inline constexpr std::uint32_t WM_QV_REFRESHLISTS = 0x810D;
inline constexpr std::uint32_t WM_QV_FLIPBOARD = 0x810F;
inline constexpr std::uint32_t WM_QV_RESUMESOUND = 0x8110;
inline constexpr std::uint32_t WM_QV_APPACTIVATE = 0x8112;
inline constexpr std::uint32_t WM_QV_TOURNAMENTSTEP = 0x8114;
inline constexpr std::uint32_t WM_QV_DISPLAYCHANGED = 0x8115;
inline constexpr std::uint32_t WM_QV_GETROOMRECT = 0x830F;
inline constexpr std::uint32_t WM_QV_LAYOUT = 0x8502;
inline constexpr std::uint32_t WM_QV_MAINCOMMAND = 0x8503;
inline constexpr std::uint32_t WM_QV_SHOWTEXT = 0x8504;
inline constexpr std::uint32_t WM_QV_STATUSMODE = 0x8509;
inline constexpr std::uint32_t WM_QV_PROGRESS = 0x8511;

// A rectangle as the messages carry it (left, top, right, bottom).
struct MessageRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

}  // namespace qv
