#pragma once

#include <QOpenGLShaderProgram>

// The rain view's shader program: builds itself from two source files in one
// call and leaves the build log in the application's log file when it fails.
class QtOpenGLShaderProgram : public QOpenGLShaderProgram
{
    Q_OBJECT

public:
    explicit QtOpenGLShaderProgram(QObject *parent);

    // Needs a current context. True when both sources compiled, the program
    // linked and is now bound.
    bool load(const QString &vertexPath, const QString &fragmentPath);

private:
    void writeLog();
};
