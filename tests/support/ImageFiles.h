#pragma once

#include <QByteArray>

// The signature, the header and the end of a PNG that claims width x height
// pixels and holds none: its checksums are right, so readers believe the
// size.
QByteArray pngHeaderOnly(quint32 width, quint32 height);

class QString;

// A JPEG of width x height pixels in shades of grey, progressive, made by
// cjpeg from a stream of pixels that is never held whole. Empty when cjpeg
// cannot be run.
QByteArray progressiveJpegFromStream(int width, int height);

// The pictures a background cannot come from, as rows of a data table with
// the columns "name" and "content": missing, a folder, a named pipe that no
// one writes to (where the system has them), a corrupt PNG, text named as a
// JPEG, a JPEG cut short, and a PNG and a progressive JPEG too large to
// decode.
void addUnusableImageRows();
// Puts a row's file at path: nothing for the missing one, a folder for the
// folder, a named pipe for the pipe, the content otherwise. False when the
// file could not be made.
bool makeUnusableImage(const QString &path, const QString &name, const QByteArray &content);
