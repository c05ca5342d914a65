#include "tests/support/TimeLimit.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// The shader sources as text: plain GLSL 1.10, accepted by the reference
// compiler, which unlike many drivers allows no implicit conversions.
class tst_ShaderSources : public QObject
{
    Q_OBJECT

private slots:
    void referenceCompilerAccepts_data();
    void referenceCompilerAccepts();
};

void tst_ShaderSources::referenceCompilerAccepts_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("stage");

    QTest::newRow("vertex") << QStringLiteral("vertex.glsl") << QStringLiteral("vert");
    QTest::newRow("fragment") << QStringLiteral("fragment.glsl") << QStringLiteral("frag");
}

void tst_ShaderSources::referenceCompilerAccepts()
{
    QFETCH(QString, file);
    QFETCH(QString, stage);

    const QString path = QStringLiteral(KELVANE_SHADER_DIRECTORY "/") + file;
    QFile source(path);
    QVERIFY(source.open(QIODevice::ReadOnly));
    // No version directive: GLSL 1.10 with the compatibility built-ins.
    QVERIFY(!source.readAll().contains("#version"));

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("glslangValidator"));
    QVERIFY2(!validator.isEmpty(), "glslangValidator (glslang-tools) is not installed");
    QProcess process;
    // -d: a source without a version directive is desktop GLSL 1.10.
    process.start(validator, { QStringLiteral("-d"), QStringLiteral("-S"), stage, path });
    QVERIFY(process.waitForFinished(TimeLimit::helperProgram()));
    const QByteArray output = process.readAllStandardOutput() + process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output.constData());
    QVERIFY2(!output.contains("WARNING"), output.constData());
}

QTEST_GUILESS_MAIN(tst_ShaderSources)
#include "tst_shadersources.moc"
