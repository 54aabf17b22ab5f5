// The object file (.qzm) as bytes: writing an image out and reading one in. Plain C++, no Qt, so
// that the reader can be fuzzed; ObjectFile.h joins these to the model and the debug output.
#pragma once

#include "files/FileResult.h"
#include "files/ObjectFileImage.h"
#include "platform/xfile/AtomicFile.h"

#include <string>
#include <string_view>

// Writes the header, the 24 templates and the data objects, step by step, reporting each step's
// "test passed" line to `debug`. The first step that fails (a sink that takes no more bytes) ends
// the write with its "test failed" line and the cause.
FileResult WriteObjectFile(const ObjectFileImage& image, xfile::ByteSink& sink, const DebugLineSink& debug);

// WriteObjectFile into a file beside `path` that replaces `path` only when complete. A target
// that cannot be created fails the templates step; a failed final move reports
// "Save File test failed.".
FileResult SaveObjectFileImage(const std::string& path, const ObjectFileImage& image, const DebugLineSink& debug);

// Reads a whole object file into `image`, matching objects by template. All or nothing: on
// failure `image` is left empty and the result names the fault.
FileResult ParseObjectFile(std::string_view bytes, ObjectFileImage& image);
