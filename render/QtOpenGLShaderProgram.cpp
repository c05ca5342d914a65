#include "render/QtOpenGLShaderProgram.h"

#include "app/QtApplication.h"
#include "platform/PlatformSettings.h"

#include <QFile>

QtOpenGLShaderProgram::QtOpenGLShaderProgram(QObject *parent)
    : QOpenGLShaderProgram(parent)
{
    setObjectName(QStringLiteral("QtOpenGLShaderProgram"));
}

bool QtOpenGLShaderProgram::load(const QString &vertexPath, const QString &fragmentPath)
{
    if (addShaderFromSourceFile(QOpenGLShader::Vertex, vertexPath)
        && addShaderFromSourceFile(QOpenGLShader::Fragment, fragmentPath)
        && link()
        && bind()) {
        return true;
    }
    writeLog();
    return false;
}

void QtOpenGLShaderProgram::writeLog()
{
    const QString path = qtApp()->logFilePath();
    platform::prepareLogDirectory(path);
    // Truncating: the file only ever holds the latest failure.
    QFile *file = new QFile(path, this);
    if (file->open(QIODevice::WriteOnly)) {
        file->write(log().toUtf8());
        file->close();
    }
    delete file;
}
