#pragma once

#include <QByteArray>

// The signature and the header of a PNG that claims width x height pixels
// and holds none: its checksum is right, so readers believe the size.
QByteArray pngHeaderOnly(quint32 width, quint32 height);
