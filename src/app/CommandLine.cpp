/*
 * Walks the arguments once. --screenshot takes the next argument as its PNG path, and --help or -h
 * returns Help at once. Any other argument that starts with a dash is an error, and the rest are
 * file names, of which at most one is allowed.
 */
#include "app/CommandLine.h"

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    QStringList files;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--screenshot")) {
            // --screenshot as the last argument has no path to take, so parsing ends with Error.
            if (i + 1 >= arguments.size()) {
                line.error = QStringLiteral("--screenshot needs the name of the PNG file to write");
                line.mode = CommandLine::Mode::Error;
                return line;
            }
            line.mode = CommandLine::Mode::Screenshot;
            line.screenshotPath = arguments[++i];
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            line.mode = CommandLine::Mode::Help;
            return line;
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            line.error = QStringLiteral("unknown option %1").arg(argument);
            line.mode = CommandLine::Mode::Error;
            return line;
        } else {
            files.append(argument);
        }
    }
    // Two names, such as a.qzm b.x, give Error rather than opening the first one.
    if (files.size() > 1) {
        line.error = QStringLiteral("only one file can be opened at start-up");
        line.mode = CommandLine::Mode::Error;
        return line;
    }
    if (!files.isEmpty())
        line.file = files.front();
    return line;
}

QString CommandLineUsage()
{
    return QStringLiteral(
        "usage: velmora [FILE]\n"
        "       velmora --screenshot OUT.png [FILE]\n"
        "       velmora info FILE [--json]\n"
        "       velmora convert [--binary] IN OUT\n"
        "       velmora thumbnail IN OUT SIZE\n");
}
