// The unit dialogs and the window's margins are drawn in.
#pragma once

// Layouts are drawn in units of 1/288 inch: a layout drawn on a 96 or a
// 144 dpi grid falls on whole units (3 or 2 units a pixel) and scales to any
// screen exactly as it did on its own grid.
inline constexpr int DesignDpi = 288;
