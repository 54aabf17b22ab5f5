// The settings that stay between runs, in the program's settings file (ui::ProgramSettings):
// camera speed and rotation step, point spacing, the main window's place, the recovery copies'
// interval, the history's limits, snapping and the drawing of faces seen from behind. (The file dialogs' folders and the recent files are kept
// there too, by platform/ui/ProgramSettings.h and app/RecentFiles.h.)
#pragma once

#include "edit/History.h"
#include "model/StartValues.h"

#include <QPoint>
#include <QSettings>
#include <cstddef>
#include <cstdint>
#include <optional>

struct KeptSettings {
    // Beyond these a value is taken for a broken one.
    static constexpr int kLongestAutosaveSeconds = 24 * 60 * 60;
    static constexpr float kFastestCamera = 1000.0f;
    static constexpr float kWidestSpacing = 20.0f;
    static constexpr std::size_t kMostHistorySteps = 1000000;
    static constexpr std::size_t kFewestHistoryBytes = std::size_t{1} << 20;
    static constexpr std::size_t kMostHistoryBytes = std::size_t{1} << 40;

    float cameraSpeed = start::kCameraSpeed;   // "camera/speed", per frame; |speed| <= 1000
    float rotationStep = start::kOneDegree;    // "camera/rotationStep", radians; 1 to 180 degrees
    // The point spacing and the spacing dialog's bar ("points/spacing", 0 to 20, and
    // "points/spacingSliderPos", 1 to 10000): both, as the dialog sets them (the start pair is
    // not on the bar's scale, so neither is worked out from the other).
    float pointSpacing = start::kPointSpacing;
    std::int32_t spacingSliderPos = start::kSpacingSliderPos;
    std::optional<QPoint> windowPosition;      // "window/position"
    int autosaveSeconds = start::kAutosaveSeconds;   // "autosaveSeconds", 1 to a day
    std::size_t historySteps = EditHistory::kDefaultMaxSteps; // "history/maxSteps", 1 to a million
    std::size_t historyBytes = EditHistory::kDefaultMaxBytes; // "history/maxBytes", 1 MB to 1 TB
    bool snapping = false;                     // "edit/snap": the "Snap" item (Shift inverts it)
    bool showBackFaces = true;                 // "view/showBackFaces": the "Show Back Faces" item
};

// Every value that is missing or cannot be read (wrong type, out of range, not a number) is its
// start value; nothing else is affected.
KeptSettings ReadKeptSettings(const QSettings& settings);
void WriteKeptSettings(QSettings& settings, const KeptSettings& kept);
