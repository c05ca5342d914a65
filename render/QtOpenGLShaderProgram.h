#pragma once

#include <QOpenGLShaderProgram>

class QOpenGLContext;

// The rain view's shader program: builds itself from two source files in one
// call and leaves the build log in the process's log (QtLog) when it fails.
class QtOpenGLShaderProgram : public QOpenGLShaderProgram
{
    Q_OBJECT

public:
    explicit QtOpenGLShaderProgram(QObject *parent);

    // True when both sources compiled, the program linked and is now bound
    // in the current context.
    bool load(const QString &vertexPath, const QString &fragmentPath);

    // Whether context can build a program of a vertex and a fragment shader
    // through the OpenGL 2.0 functions that the toolkit calls: a desktop
    // OpenGL of 2.0 or later that resolves them all.
    static bool hasShaders(QOpenGLContext &context);

    // What stands in the way of any build in context, which is current, or
    // where no context could be made (null), in one line; empty when
    // nothing does.
    static QString missingSupport(QOpenGLContext *context);

private:
    // Builds and binds; what failed, in one line, or empty.
    QString build(const QString &vertexPath, const QString &fragmentPath);
    // The driver's log where it has one, else the line that says what failed.
    void writeLog(const QString &failure);
};
