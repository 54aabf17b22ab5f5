/*
 * Builds the program's QSettings from the application and organisation names, and keeps each file
 * dialog's last folder under a "fileDialogs/" key, behind one process-wide switch that starts off.
 */
#include "platform/ui/ProgramSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ui {
namespace {

// While false, RememberedFolder and RememberFolder neither read nor write the settings.
bool g_rememberFolders = false;

QString FolderSetting(const QString& key)
{
    return QStringLiteral("fileDialogs/") + key;
}

} // namespace

std::unique_ptr<QSettings> ProgramSettings()
{
    const QString application = QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName();
    return std::make_unique<QSettings>(organisation.isEmpty() ? application : organisation, application);
}

void SetRememberFolders(bool remember)
{
    g_rememberFolders = remember;
}

bool RemembersFolders()
{
    return g_rememberFolders;
}

QString RememberedFolder(const QString& key)
{
    if (!g_rememberFolders || key.isEmpty())
        return {};
    const QVariant value = ProgramSettings()->value(FolderSetting(key));
    // Anything but a text naming an existing folder is as if nothing were remembered.
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString folder = value.toString();
    // A folder deleted or renamed since it was remembered fails isDir and so counts as nothing
    // remembered.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void RememberFolder(const QString& key, const QString& chosenFile)
{
    if (!g_rememberFolders || key.isEmpty() || chosenFile.isEmpty())
        return;
    // Only the chosen file's folder is kept, made absolute, so the next dialog opens there even if
    // the path came in relative.
    ProgramSettings()->setValue(FolderSetting(key), QFileInfo(chosenFile).absolutePath());
}

} // namespace ui
