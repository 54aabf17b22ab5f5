#include "app/KeptSettings.h"

#include <QString>
#include <QVariant>
#include <cmath>

namespace {

// A number as the settings file holds it (text in an .ini file, a number when set in this run);
// anything else, and a number that is not finite, is none.
std::optional<double> Number(const QSettings& settings, const char* key)
{
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::QString:
        number = value.toString().trimmed().toDouble(&ok);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        number = value.toDouble(&ok);
        break;
    default:
        break;
    }
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

template <class T>
void Take(const QSettings& settings, const char* key, double low, double high, T& into)
{
    const std::optional<double> number = Number(settings, key);
    if (number && *number >= low && *number <= high)
        into = static_cast<T>(*number);
}

// A whole number only: 2.5 steps are a broken value, not 2.
template <class T>
void TakeWhole(const QSettings& settings, const char* key, double low, double high, T& into)
{
    const std::optional<double> number = Number(settings, key);
    if (number && *number == std::floor(*number) && *number >= low && *number <= high)
        into = static_cast<T>(*number);
}

// A truth value: a bool, or the text "true" / "false" (as the .ini file holds one) or 1 / 0.
void TakeBool(const QSettings& settings, const char* key, bool& into)
{
    const QVariant value = settings.value(QLatin1String(key));
    if (value.typeId() == QMetaType::Bool) {
        into = value.toBool();
        return;
    }
    if (value.typeId() != QMetaType::QString)
        return;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        into = true;
    else if (text == QLatin1String("false") || text == QLatin1String("0"))
        into = false;
}

} // namespace

KeptSettings ReadKeptSettings(const QSettings& settings)
{
    KeptSettings kept;
    Take(settings, "camera/speed", -KeptSettings::kFastestCamera, KeptSettings::kFastestCamera, kept.cameraSpeed);
    // Whole degrees from 1 to 180, as the keys step it; a little slack for the float's rounding.
    Take(settings, "camera/rotationStep", start::kOneDegreeExact * 0.999, start::kOneDegreeExact * 180.001,
        kept.rotationStep);
    // The pair is taken only whole: a spacing with another's bar would not match the dialog.
    KeptSettings spacing;
    spacing.pointSpacing = -1;
    spacing.spacingSliderPos = -1;
    Take(settings, "points/spacing", 0, KeptSettings::kWidestSpacing, spacing.pointSpacing);
    TakeWhole(settings, "points/spacingSliderPos", 1, 10000, spacing.spacingSliderPos);
    if (spacing.pointSpacing >= 0 && spacing.spacingSliderPos >= 1) {
        kept.pointSpacing = spacing.pointSpacing;
        kept.spacingSliderPos = spacing.spacingSliderPos;
    }
    TakeWhole(settings, "autosaveSeconds", 1, KeptSettings::kLongestAutosaveSeconds, kept.autosaveSeconds);
    TakeWhole(settings, "history/maxSteps", 1, double(KeptSettings::kMostHistorySteps), kept.historySteps);
    TakeWhole(settings, "history/maxBytes", double(KeptSettings::kFewestHistoryBytes),
        double(KeptSettings::kMostHistoryBytes), kept.historyBytes);
    TakeBool(settings, "edit/snap", kept.snapping);
    TakeBool(settings, "view/showBackFaces", kept.showBackFaces);
    const QVariant position = settings.value(QStringLiteral("window/position"));
    if (position.typeId() == QMetaType::QPoint)
        kept.windowPosition = position.toPoint();
    return kept;
}

void WriteKeptSettings(QSettings& settings, const KeptSettings& kept)
{
    settings.setValue(QStringLiteral("camera/speed"), double(kept.cameraSpeed));
    settings.setValue(QStringLiteral("camera/rotationStep"), double(kept.rotationStep));
    settings.setValue(QStringLiteral("points/spacing"), double(kept.pointSpacing));
    settings.setValue(QStringLiteral("points/spacingSliderPos"), kept.spacingSliderPos);
    settings.setValue(QStringLiteral("autosaveSeconds"), kept.autosaveSeconds);
    settings.setValue(QStringLiteral("history/maxSteps"), qulonglong(kept.historySteps));
    settings.setValue(QStringLiteral("history/maxBytes"), qulonglong(kept.historyBytes));
    settings.setValue(QStringLiteral("edit/snap"), kept.snapping);
    settings.setValue(QStringLiteral("view/showBackFaces"), kept.showBackFaces);
    if (kept.windowPosition)
        settings.setValue(QStringLiteral("window/position"), *kept.windowPosition);
    else
        settings.remove(QStringLiteral("window/position"));
}
