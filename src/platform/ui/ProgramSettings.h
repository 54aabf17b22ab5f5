// The program's settings that stay between runs (QSettings), and the file dialogs' memory of
// the folder each was last used in.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace ui {

// The program's settings file: organisation and application are the application's name unless an
// organisation is set (on Linux ~/.config/NAME/NAME.conf). Under
// QStandardPaths::setTestModeEnabled it lies in Qt's test folder.
std::unique_ptr<QSettings> ProgramSettings();

// Whether the file dialogs remember their folders in the program's settings (off by default, so
// that tests and command lines leave no trace). When on, a dialog call with a `folderKey` and no
// directory of its own starts in the folder of the file last chosen in a dialog of that key (if
// it still exists), and a choice is remembered under its key.
void SetRememberFolders(bool remember);
bool RemembersFolders();
// The folder remembered under `key`, or empty.
QString RememberedFolder(const QString& key);
void RememberFolder(const QString& key, const QString& chosenFile);

} // namespace ui
