/*
 * Runs the thumbnail command: it checks the command line, reads the model file, draws it at the
 * requested size and writes a PNG. The exit code is 2 for a bad command line and 1 for any failure
 * to read, draw or write. QSaveFile makes the write all or nothing.
 */
#include "files/ThumbnailCommand.h"

#include "files/ConvertCommand.h"
#include "files/MeshPicture.h"
#include "files/ObjectFileImage.h"

#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ostream>
#include <string>

namespace {

// A whole number from 1 up, nothing else around it.
bool ReadSize(const char* text, int& size)
{
    // from_chars must use up the whole string: "64" passes, while "64px", "0", "-3" and numbers
    // too large for int (result_out_of_range) fail.
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, size);
    return error == std::errc() && at == end && size >= 1;
}

} // namespace

int RunThumbnailCommand(int argc, char** argv, std::ostream& err)
{
    int size = 0;
    // argv[0] is the program and argv[1] is "thumbnail", so IN, OUT and SIZE are arguments 2 to 4.
    if (argc != 5 || !ReadSize(argv[4], size)) {
        err << "usage: velmora thumbnail IN OUT SIZE (SIZE a number of pixels from 1 up)\n";
        return 2;
    }
    // A request for 4096 is drawn at 1024.
    size = std::min(size, kLargestThumbnail);
    const std::string in = argv[2];
    const QString out = QString::fromLocal8Bit(argv[3]);
    ObjectFileImage image;
    if (FileResult r = ReadModelFile(in, image); !r) {
        err << "velmora thumbnail: " << r.message << "\n";
        return 1;
    }
    const QImage picture = DrawMeshPicture(image.mesh, size);
    if (picture.isNull()) {
        err << "velmora thumbnail: " << in << ": the file holds no points to show\n";
        return 1;
    }
    // Written beside OUT and renamed over it when complete: a half-written thumbnail is none.
    QSaveFile file(out);
    QImageWriter writer(&file, "png");
    if (!file.open(QIODevice::WriteOnly) || !writer.write(picture) || !file.commit()) {
        // The writer's error is reported when it has one. Otherwise the failure came from opening
        // or committing the file.
        const QString why = writer.error() != QImageWriter::UnknownError ? writer.errorString() : file.errorString();
        err << "velmora thumbnail: cannot write " << argv[3] << ": " << why.toStdString() << "\n";
        return 1;
    }
    return 0;
}
