// Shows the widget kit together so a person can try it: the colour and font
// picker buttons, the image file field and the file-open dialog. Every value
// they report is listed in the window and printed on standard output.
#include "widgets/QtDialogFileOpen.h"
#include "widgets/QtPushButtonColor.h"
#include "widgets/QtPushButtonFont.h"
#include "widgets/QtWidgetLabelFile.h"

#include <QApplication>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextStream>

namespace {

// Builds a line such as "DejaVu Sans, 12 pt, bold"; the last two markers become empty for a plain
// upright font. A font sized in pixels has no point size and shows -1.
QString describe(const QFont &font)
{
    return QStringLiteral("%1, %2 pt%3%4")
        .arg(font.family())
        .arg(font.pointSizeF())
        .arg(font.bold() ? QStringLiteral(", bold") : QString())
        .arg(font.italic() ? QStringLiteral(", italic") : QString());
}

// Makes an empty path visible in the log, where the line would otherwise end after the colon.
QString describe(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("(empty)") : path;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);

    // Declared after the application, so it is destroyed before it, as widgets must be. The window
    // owns the widgets made with new below and deletes them.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kelvane widget kit"));
    auto *colour = new QtPushButtonColor(QColor(0x41, 0xcd, 0x52), &window);
    auto *font = new QtPushButtonFont(QApplication::font(), &window);
    auto *file = new QtWidgetLabelFile(QStringLiteral("No image chosen"), &window);
    auto *openDialog = new QPushButton(QStringLiteral("Open a file..."), &window);
    auto *log = new QPlainTextEdit(&window);
    log->setReadOnly(true);
    log->setPlaceholderText(QStringLiteral("Press a button with any mouse button; the values show here."));

    auto *form = new QFormLayout(&window);
    form->addRow(QStringLiteral("Colour:"), colour);
    form->addRow(QStringLiteral("Font:"), font);
    form->addRow(QStringLiteral("Image:"), file);
    form->addRow(QStringLiteral("File dialog:"), openDialog);
    form->addRow(log);

    // Each connection keeps its own copy of this lambda and with it the log pointer, which stays
    // valid as long as the window. Flushing after each line lets a reader on a pipe see it at
    // once.
    const auto report = [log](const QString &line) {
        log->appendPlainText(line);
        QTextStream(stdout) << line << Qt::endl;
    };
    QObject::connect(colour, &QtPushButtonColor::colorChanged, &window, [report](const QColor &value) {
        // HexArgb puts alpha first: the starting colour would read #ff41cd52.
        report(QStringLiteral("colorChanged: %1").arg(value.name(QColor::HexArgb)));
    });
    QObject::connect(font, &QtPushButtonFont::fontChanged, &window, [report](const QFont &value) {
        report(QStringLiteral("fontChanged: %1").arg(describe(value)));
    });
    QObject::connect(file, &QtWidgetLabelFile::fileChanged, &window, [report](const QString &value) {
        report(QStringLiteral("fileChanged: %1").arg(describe(value)));
    });
    // The file-open dialog on its own, as an opener would use it.
    QObject::connect(openDialog, &QPushButton::clicked, &window, [&window, report] {
        // exec() blocks in its own event loop until the dialog closes, so the dialog can live on
        // the stack and its file is read before it goes.
        QtDialogFileOpen dialog(&window);
        dialog.setWindowTitle(QStringLiteral("Open a file..."));
        if (dialog.exec())
            report(QStringLiteral("QtDialogFileOpen: %1").arg(dialog.selectedFile()));
        else
            report(QStringLiteral("QtDialogFileOpen: cancelled"));
    });

    window.resize(480, 320);
    window.show();
    return application.exec();
}
