// Resource numbers of the application shell and its string table.
#pragma once

#include <QString>

namespace res {

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_VELMORA_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128; // the icon
inline constexpr int IDD_PANEL_HOST = 129;

// System-menu command of the About box.
inline constexpr int IDM_ABOUTBOX = 0x0010;

// A string of the string table; empty for an unknown ID.
inline QString LoadString(int id)
{
    switch (id) {
    case IDS_ABOUTBOX: return QStringLiteral("&About Velmora...");
    default: return {};
    }
}

} // namespace res
