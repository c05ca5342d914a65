#include "render/QtOpenGLShaderProgram.h"

#include "app/QtApplication.h"
#include "platform/PlatformSettings.h"

#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Without its log, a black screen would go unexplained: the reason goes to
// the standard error instead. Once, as every view would fail alike.
void tellStandardError(const QString &path, const QString &error, QByteArray reason)
{
    static bool told = false;
    if (told)
        return;
    told = true;
    if (!reason.endsWith('\n'))
        reason += '\n';
    std::fprintf(stderr, "%s: the picture cannot be drawn, and the log %s cannot be written (%s):\n%s",
                 qUtf8Printable(QCoreApplication::applicationName()), qUtf8Printable(path),
                 qUtf8Printable(error), reason.constData());
    std::fflush(stderr);
}

} // namespace

QtOpenGLShaderProgram::QtOpenGLShaderProgram(QObject *parent)
    : QOpenGLShaderProgram(parent)
{
    setObjectName(QStringLiteral("QtOpenGLShaderProgram"));
}

bool QtOpenGLShaderProgram::load(const QString &vertexPath, const QString &fragmentPath)
{
    // Asked first: the toolkit would only say so on the standard error.
    QString failure = missingSupport(QOpenGLContext::currentContext());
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
    QOpenGLFunctions *functions = context->functions();
    const auto text = [functions](GLenum name) {
        return QString::fromLatin1(reinterpret_cast<const char *>(functions->glGetString(name)));
    };
    return QStringLiteral("OpenGL %1 found (%2): shaders unsupported.").arg(text(GL_VERSION), text(GL_RENDERER));
}

QString QtOpenGLShaderProgram::build(const QString &vertexPath, const QString &fragmentPath)
{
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
    const QString driverLog = log();
    if (driverLog.isEmpty())
        logFailure(failure);
    else
        replaceLog(driverLog.toUtf8());
}

void QtOpenGLShaderProgram::logFailure(const QString &failure)
{
    replaceLog((failure + QLatin1Char('\n')).toUtf8());
}

void QtOpenGLShaderProgram::replaceLog(const QByteArray &text)
{
    const QString path = qtApp()->logFilePath();
    platform::prepareLogDirectory(path);
    // Truncating: the file only ever holds the latest failure.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
    else
        tellStandardError(path, file.errorString(), text);
}
