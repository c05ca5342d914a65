#include "tests/support/TestProcess.h"
#include "tests/support/TimeLimit.h"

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
    TestProcess process(validator);
    process.setOutput(TestProcess::Kept, TestProcess::Kept);
    // -d: a source without a version directive is desktop GLSL 1.10.
    const int exitCode = process.run({ QStringLiteral("-d"), QStringLiteral("-S"), stage, path },
                                     TimeLimit::helperProgram());
    const QByteArray output = process.standardOutput() + process.standardError();
    QVERIFY2(exitCode == 0, output.constData());
    QVERIFY2(!output.contains("WARNING"), output.constData());
}

QTEST_GUILESS_MAIN(tst_ShaderSources)
#include "tst_shadersources.moc"
