// The application icon (resource 128): a white tile with a wire grid in perspective, a red cube
// standing on it and a blue point, drawn by hand at every size so that small sizes stay crisp.
#pragma once

#include <QIcon>
#include <QPixmap>

QPixmap VelmoraIconPixmap(int size);
// The icon with its 16, 32, 48, 64 and 256 pixel pictures.
QIcon VelmoraIcon();
