// "velmora info FILE [--json]": describes a DirectX (.x), object (.qzm) or palette (.xmf) file, or
// what the import road makes of another program's model (OBJ, glTF, STL, ...), on standard
// output, without a display.
#pragma once

#include <iosfwd>

// argv as the program received it: argv[1] is "info". Returns the exit status: 0 when the file was
// described, 1 when it could not be read (one line on err naming the file and the fault), 2 for a
// wrong command line.
int RunInfoCommand(int argc, char** argv, std::ostream& out, std::ostream& err);
