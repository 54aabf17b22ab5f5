// The program's command line:
//   velmora                               the application
//   velmora FILE                          the application, FILE kept for the open command
//   velmora --screenshot OUT.png [FILE]   render the main window once into OUT.png and exit
// ("velmora info ...", "velmora convert ..." and "velmora thumbnail ..." are handled before this,
// without a display.)
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Mode { Run, Screenshot, Help, Error };
    Mode mode = Mode::Run;
    QString file;           // FILE, or empty
    QString screenshotPath; // OUT.png
    QString error;          // what is wrong, for Mode::Error
};

// `arguments` without the program name.
CommandLine ParseCommandLine(const QStringList& arguments);
QString CommandLineUsage();
