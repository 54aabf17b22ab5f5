// "velmora thumbnail IN OUT SIZE": the file manager's thumbnailer (share/thumbnailers/
// velmora.thumbnailer runs it). Reads IN as `velmora convert` does and writes a PNG of at most
// SIZE x SIZE pixels showing the model framed (files/MeshPicture.h), without any display.
#pragma once

#include <iosfwd>

// Pictures larger than this are not made: the desktop asks for 1024 at the most.
inline constexpr int kLargestThumbnail = 1024;

// argv as the program received it: argv[1] is "thumbnail". Returns 0 when OUT was written, 1 when
// IN could not be read or OUT not written (one line on err saying why), 2 for a wrong command line.
// A SIZE above kLargestThumbnail is taken as kLargestThumbnail.
int RunThumbnailCommand(int argc, char** argv, std::ostream& err);
