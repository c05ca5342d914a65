#pragma once

#include <QByteArray>

// The signature and the header of a PNG that claims width x height pixels
// and holds none: its checksum is right, so readers believe the size.
QByteArray pngHeaderOnly(quint32 width, quint32 height);

class QString;

// The pictures a background cannot come from, as rows of a data table with
// the columns "name" and "content": missing, a folder, a corrupt PNG, text
// named as a JPEG, and a PNG too large to decode.
void addUnusableImageRows();
// Puts a row's file at path: nothing for the missing one, a folder for the
// folder, the content otherwise. False when the file could not be made.
bool makeUnusableImage(const QString &path, const QString &name, const QByteArray &content);
