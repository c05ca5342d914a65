/*
 * Builds a shader program from two source files and leaves it bound, or logs why it could not.
 * load() first has missingSupport() examine the current context, then lets build() compile, link
 * and bind. Both answer with an empty string for success or a sentence for the failure. writeLog()
 * logs that sentence only when the driver has left no messages of its own.
 */
#include "render/QtOpenGLShaderProgram.h"

#include "app/QtLog.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <iterator>

QtOpenGLShaderProgram::QtOpenGLShaderProgram(QObject *parent)
    : QOpenGLShaderProgram(parent)
{
    setObjectName(QStringLiteral("QtOpenGLShaderProgram"));
}

bool QtOpenGLShaderProgram::load(const QString &vertexPath, const QString &fragmentPath)
{
    // Asked first: the toolkit would only say so on the standard error.
    QString failure = missingSupport(QOpenGLContext::currentContext());
    // Skipped when support is missing, so that no shader function is called where its address may
    // be null.
    if (failure.isEmpty())
        failure = build(vertexPath, fragmentPath);
    if (failure.isEmpty())
        return true;
    writeLog(failure);
    return false;
}

bool QtOpenGLShaderProgram::hasShaders(QOpenGLContext &context)
{
    // The toolkit calls the shader functions by their OpenGL 2.0 names
    // alone. An older context may offer shaders only as extensions, under
    // other names, and Windows then resolves the 2.0 names to nothing: the
    // first call would jump to address 0.
    static const char *const entryPoints[] = {
        "glCreateShader", "glShaderSource",  "glCompileShader", "glGetShaderiv",        "glCreateProgram",
        "glAttachShader", "glLinkProgram",   "glGetProgramiv",  "glUseProgram",         "glGetUniformLocation",
        "glUniform1f",    "glUniform2f",     "glDeleteShader",  "glDeleteProgram",
    };
    // The version is compared as a pair, major number first: 1.5 is refused and 3.1 passes. OpenGL
    // ES is refused at any version.
    if (context.isOpenGLES() || context.format().version() < qMakePair(2, 0))
        return false;
    return std::all_of(std::begin(entryPoints), std::end(entryPoints),
                       [&context](const char *name) { return context.getProcAddress(name) != nullptr; });
}

QString QtOpenGLShaderProgram::missingSupport(QOpenGLContext *context)
{
    if (!context)
        return QStringLiteral("No OpenGL context could be made.");
    if (hasShaders(*context))
        return QString();
    // glGetString has been there since OpenGL 1.0, so even a context without shaders can say what
    // it is.
    QOpenGLFunctions *functions = context->functions();
    const auto text = [functions](GLenum name) {
        return QString::fromLatin1(reinterpret_cast<const char *>(functions->glGetString(name)));
    };
    return QStringLiteral("OpenGL %1 found (%2): shaders unsupported.").arg(text(GL_VERSION), text(GL_RENDERER));
}

QString QtOpenGLShaderProgram::build(const QString &vertexPath, const QString &fragmentPath)
{
    // Each step needs the one before it, so the first failure ends the build and its sentence
    // names the step.
    if (!addShaderFromSourceFile(QOpenGLShader::Vertex, vertexPath))
        return QStringLiteral("The vertex shader %1 could not be read or compiled.").arg(vertexPath);
    if (!addShaderFromSourceFile(QOpenGLShader::Fragment, fragmentPath))
        return QStringLiteral("The fragment shader %1 could not be read or compiled.").arg(fragmentPath);
    if (!link())
        return QStringLiteral("The shaders did not link.");
    if (!bind())
        return QStringLiteral("The shader program could not be bound.");
    return QString();
}

void QtOpenGLShaderProgram::writeLog(const QString &failure)
{
    QString driverLog = log();
    // Without the last line break, split() below gives no empty last entry: two lines that each
    // end in a break become two entries, not three.
    if (driverLog.endsWith(QLatin1Char('\n')))
        driverLog.chop(1);
    if (driverLog.isEmpty())
        QtLog::write(failure);
    else
        QtLog::write(driverLog.split(QLatin1Char('\n')));
}
