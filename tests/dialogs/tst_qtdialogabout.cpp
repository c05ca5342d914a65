/*
 * Opens the about dialog and compares what it shows with facts gathered by other means: the
 * system's own files, the locale, the style's icons and the layout of the form. Labels and buttons
 * are found by object name, through value and logoButton, while shownLines rebuilds the visible
 * text from the widgets' positions. Tests that change the default locale do so before they make
 * the dialog, and cleanup sets it back. ModalDriver acts for the user where a modal loop would
 * otherwise hold up the test.
 */
#include "dialogs/QtDialogAbout.h"
#include "dialogs/QtFrameSeparator.h"
#include "dialogs/QtLabelHttp.h"
#include "dialogs/QtSystemInformation.h"
#include "tests/support/DialogChecks.h"
#include "tests/support/ModalDriver.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTextDocument>
#include <QtTest>

#include <algorithm>
#include <iterator>

#ifndef Q_OS_WIN
#include <sched.h>
#endif

class tst_QtDialogAbout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void frame();
    void linesAsShown();
#ifndef Q_OS_WIN
    void factValues();
#endif
    void factsArePlausible();
    void links();
    void buildDateInDefaultLocale_data();
    void buildDateInDefaultLocale();
    void processorCountInDefaultLocale();
    void closeButton();
    void logoButtonOpensToolkitAbout();
    void fixedSize();

private:
    static QStringList shownLines(QtDialogAbout &dialog);
    static QString value(QtDialogAbout &dialog, const char *name);
    static QPushButton *logoButton(QtDialogAbout &dialog);
};

namespace {

// The value labels of the facts, from top to bottom, and the texts of
// their labels.
const char *const factNames[] = { "hostNameLabel", "machineIdLabel", "processorLabel", "logicalProcessorsLabel",
                                  "memoryLabel", "systemLabel", "compilerLabel" };
// Goes with factNames index by index; the two must keep the same order and length. The last label
// ends in a blank because the value reads on from it.
const char *const factLabels[] = { "Host name:", "Machine ID:", "CPU:", "Logical processors:", "RAM:", "System:",
                                   "Compiled with " };

} // namespace

#ifndef Q_OS_WIN
namespace {

// The machine's facts, read from the system's own files rather than
// through the toolkit or the dialog's probes.
QString fileText(const QString &path)
{
    // A file that is missing or cannot be read gives an empty text. The callers take that as the
    // sign to try the second place. Trimming drops the line feed that such files end with.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The value of the first line "key<separator>value", trimmed.
QString keyValue(const QString &text, const QString &key, QChar separator = QLatin1Char(':'))
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The key must match the whole part before the first separator. What follows is taken up
        // to the line's end, so a value may contain the separator itself.
        if (line.section(separator, 0, 0).trimmed() == key)
            return line.section(separator, 1).trimmed();
    }
    return QString();
}

} // namespace
#endif

void tst_QtDialogAbout::cleanup()
{
    // Also runs after a failed test, so a German or Arabic default does not reach the tests that
    // follow.
    QLocale::setDefault(QLocale::system());
}

// The text of the label of that name.
QString tst_QtDialogAbout::value(QtDialogAbout &dialog, const char *name)
{
    const QLabel *label = dialog.findChild<QLabel *>(QLatin1String(name));
    // A missing label gives a text that names it, which then appears in the message of a failed
    // comparison, where a null pointer would end the whole program.
    return label ? label->text() : QStringLiteral("<no label %1>").arg(QLatin1String(name));
}

QPushButton *tst_QtDialogAbout::logoButton(QtDialogAbout &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("logoButton"));
}

void tst_QtDialogAbout::frame()
{
    QWidget parent;
    QtDialogAbout dialog(&parent);
    QCOMPARE(dialog.parentWidget(), &parent);
    QVERIFY(dialog.isWindow());
    QCOMPARE(dialog.windowFlags(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    QCOMPARE(dialog.windowTitle(), QString());
    // The dialog's owner deletes it, here by leaving the scope. Closing must not do so.
    QVERIFY(!dialog.testAttribute(Qt::WA_DeleteOnClose));
}

// The dialog as a reader sees it, line by line from the top: each line's
// texts from left to right, a separator as "--", the buttons by their texts
// without mnemonics.
QStringList tst_QtDialogAbout::shownLines(QtDialogAbout &dialog)
{
    QList<QWidget *> widgets;
    // Direct children only: the buttons inside the button box are not widgets of a line but are
    // read through the box below. isVisible() is true only once the dialog is shown, so the caller
    // shows it first.
    for (QWidget *widget : dialog.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (widget->isVisible())
            widgets.append(widget);
    }
    std::sort(widgets.begin(), widgets.end(), [](const QWidget *a, const QWidget *b) {
        const QPoint p = a->geometry().center(), q = b->geometry().center();
        // From top to bottom by centre, and from left to right where the centres are level.
        return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
    });
    QStringList lines;
    // Above any widget, before the first line has been opened.
    int lineBottom = -1;
    for (const QWidget *widget : qAsConst(widgets)) {
        QString text;
        if (qobject_cast<const QtFrameSeparator *>(widget)) {
            text = QStringLiteral("--");
        } else if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            // Rich text is turned into what a reader sees, so a link gives its text without tags
            // or address. A label set to plain text is taken as it is, since its angle brackets
            // are ordinary characters.
            QTextDocument document;
            document.setHtml(label->text());
            text = label->textFormat() == Qt::PlainText ? label->text() : document.toPlainText();
        } else if (const auto *buttons = qobject_cast<const QDialogButtonBox *>(widget)) {
            QStringList texts;
            for (const QAbstractButton *button : buttons->buttons())
                texts.append(button->text().isEmpty() ? QStringLiteral("[icon]") : QString(button->text()).remove(QLatin1Char('&')));
            // The order of buttons in a box depends on the platform's style. Sorting by text makes
            // the line the same everywhere: "Close" comes before "[icon]", as C has a lower code
            // than the bracket.
            std::sort(texts.begin(), texts.end());
            text = texts.join(QLatin1Char(' '));
        }
        // A widget whose centre lies within the current line continues it.
        if (!lines.isEmpty() && widget->geometry().center().y() <= lineBottom)
            lines.last() += QLatin1Char('|') + text;
        else
            lines.append(text);
        // The lowest edge seen so far marks the end of the current line. A label 20 pixels high at
        // y 10 has its bottom at 29, so a neighbour centred at 19 joins it, and a widget centred
        // at 45 opens the next line.
        lineBottom = qMax(lineBottom, widget->geometry().bottom());
    }
    return lines;
}

void tst_QtDialogAbout::linesAsShown()
{
    QtDialogAbout dialog(nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList lines = shownLines(dialog);
    // Three lines of text, a separator, seven facts, a separator, the quotation and the buttons.
    QCOMPARE(lines.size(), 14);
    QCOMPARE(lines.at(0), QStringLiteral("Written by the Kelvane developers"));
    // Just the start is fixed; the date itself is checked in the tests of the locale.
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("Build on ")), qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), QStringLiteral("Based on the Kelvane rain shader"));
    QCOMPARE(lines.at(3), QStringLiteral("--"));
    // Each fact: its label on the left, the value beside it, in this order;
    // the form pairs each value label with its label.
    const auto *form = qobject_cast<QFormLayout *>(dialog.layout());
    for (int i = 0; i < int(std::size(factNames)); ++i) {
        QCOMPARE(lines.at(4 + i).section(QLatin1Char('|'), 0, 0), QString::fromLatin1(factLabels[i]));
        QVERIFY2(!lines.at(4 + i).section(QLatin1Char('|'), 1).trimmed().isEmpty(), qPrintable(lines.at(4 + i)));
        QLabel *fact = dialog.findChild<QLabel *>(QLatin1String(factNames[i]));
        QVERIFY2(fact, factNames[i]);
        // Standing side by side is not enough: the form itself must know which label belongs to
        // the value.
        const auto *label = qobject_cast<QLabel *>(form->labelForField(fact));
        QVERIFY2(label, factNames[i]);
        QCOMPARE(label->text(), QString::fromLatin1(factLabels[i]));
    }
    QCOMPARE(lines.at(11), QStringLiteral("--"));
    QCOMPARE(lines.at(12), QStringLiteral("\"Every storm begins with a single drop.\" (The Narrator)"));
    QCOMPARE(lines.at(13), QStringLiteral("Close [icon]"));
}

#ifndef Q_OS_WIN
// Compared with what the system's own files say.
void tst_QtDialogAbout::factValues()
{
    QtDialogAbout dialog(nullptr);
    QCOMPARE(value(dialog, "hostNameLabel"), fileText(QStringLiteral("/proc/sys/kernel/hostname")));
    QString machineId = fileText(QStringLiteral("/etc/machine-id"));
    // The second place is asked only when the first gives nothing.
    if (machineId.isEmpty())
        machineId = fileText(QStringLiteral("/var/lib/dbus/machine-id"));
    QCOMPARE(value(dialog, "machineIdLabel"), machineId);
    // The brand first, then the clock, joined by one blank.
    const QString processor = value(dialog, "processorLabel");
    // The clock has exactly two decimals, as in "3.20 GHz", and the name before it may not start
    // with a blank.
    QVERIFY(QRegularExpression(QStringLiteral("^\\S.* \\d+\\.\\d\\d GHz$")).match(processor).hasMatch());
    cpu_set_t cpus;
    // Counts the processors this process may run on. Under a restricted affinity that is fewer
    // than the machine has, and the dialog must show the smaller number.
    QCOMPARE(sched_getaffinity(0, sizeof cpus, &cpus), 0);
    QCOMPARE(value(dialog, "logicalProcessorsLabel"), QLocale().toString(CPU_COUNT(&cpus)));
    const QString memory = value(dialog, "memoryLabel");
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d GB \\(Usable \\d+\\.\\d\\d GB\\)$"))
                .match(memory)
                .hasMatch());
    // The line reads like "MemTotal: 8388608 kB", and the value keeps its unit until the number is
    // cut off at the blank.
    const QString total = keyValue(fileText(QStringLiteral("/proc/meminfo")), QStringLiteral("MemTotal"));
    const double totalKibibytes = total.section(QLatin1Char(' '), 0, 0).toDouble();
    // The file counts in units of 1024 bytes, so dividing by 1048576 gives units of 1024 to the
    // power of 3: 8388608 becomes "8.00". The first number, the installed memory, is checked here
    // for its form alone.
    QVERIFY2(memory.endsWith(QStringLiteral("(Usable %1 GB)").arg(totalKibibytes / 1048576.0, 0, 'f', 2)),
             qPrintable(memory));
    QString osRelease = fileText(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = fileText(QStringLiteral("/usr/lib/os-release"));
    QString prettyName = keyValue(osRelease, QStringLiteral("PRETTY_NAME"), QLatin1Char('='));
    // The os-release format allows quotation marks around a value. They are taken off only as a
    // pair, one character at each end.
    if (prettyName.startsWith(QLatin1Char('"')) && prettyName.endsWith(QLatin1Char('"')))
        prettyName = prettyName.mid(1, prettyName.size() - 2);
    QCOMPARE(value(dialog, "systemLabel"), prettyName);
    // The project builds as C++17.
    QCOMPARE(value(dialog, "compilerLabel"), QStringLiteral("ISO C++17"));

    for (const char *name : factNames) {
        const QLabel *label = dialog.findChild<QLabel *>(QLatin1String(name));
        QCOMPARE(label->textFormat(), Qt::AutoText);
        // Compared with a fresh label, so the expected alignment is whatever Qt's default is.
        QCOMPARE(label->alignment(), QLabel().alignment());
    }
}
#endif

// What this machine answers: no fact is missing and none is nonsense.
void tst_QtDialogAbout::factsArePlausible()
{
    QtDialogAbout dialog(nullptr);
    for (const char *name : factNames)
        QVERIFY2(!value(dialog, name).trimmed().isEmpty(), name);
    // Puts the values into the test's output, where a person can judge what the patterns cannot.
    qInfo("CPU: %s; RAM: %s; System: %s", qPrintable(value(dialog, "processorLabel")),
          qPrintable(value(dialog, "memoryLabel")), qPrintable(value(dialog, "systemLabel")));

    const QRegularExpressionMatch clock =
        QRegularExpression(QStringLiteral(" (\\d+\\.\\d\\d) GHz$")).match(value(dialog, "processorLabel"));
    QVERIFY(clock.hasMatch());
    // The pattern alone would accept "0.00 GHz", the look of a clock that could not be read.
    QVERIFY2(clock.captured(1).toDouble() >= 0.1, "a clock was read");
    const QRegularExpression memoryText(QStringLiteral("^(\\d+\\.\\d\\d) GB \\(Usable (\\d+\\.\\d\\d) GB\\)$"));
    const QRegularExpressionMatch memory = memoryText.match(value(dialog, "memoryLabel"));
    QVERIFY(memory.hasMatch());
    QVERIFY(memory.captured(2).toDouble() > 0);
    // Equality must pass: both numbers are rounded to two decimals, and a small difference between
    // them can vanish.
    QVERIFY(memory.captured(1).toDouble() >= memory.captured(2).toDouble());
#ifdef Q_OS_WIN
    QVERIFY2(value(dialog, "systemLabel").contains(QLatin1String("Windows")), qPrintable(value(dialog, "systemLabel")));
#endif
}

void tst_QtDialogAbout::links()
{
    QtDialogAbout dialog(nullptr);
    // The whole label must be one https link. The first group is the address, the second the text
    // that is shown.
    const QRegularExpression link(QStringLiteral("^<a href=\"(https://[^\"]+)\">(.+)</a>$"));
    const char *const names[] = { "authorLink", "shaderLink", "quotationLink" };
    QStringList texts;
    for (const char *name : names) {
        // Asking for QtLabelHttp also checks the type: an ordinary QLabel of that name would not
        // be found.
        const QtLabelHttp *label = dialog.findChild<QtLabelHttp *>(QLatin1String(name));
        QVERIFY2(label, name);
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        const QRegularExpressionMatch match = link.match(label->text());
        QVERIFY2(match.hasMatch(), qPrintable(label->text()));
        QVERIFY(QUrl(match.captured(1)).isValid());
        // Collected in the order of names, so the indices below are 0 for the author, 1 for the
        // shader and 2 for the quotation.
        texts.append(match.captured(2));
    }
    QVERIFY(texts.at(0).startsWith(QLatin1String("Written by ")));
    QVERIFY(texts.at(1).startsWith(QLatin1String("Based on ")));
    // A quotation in double quotation marks, then its speaker in parentheses.
    QVERIFY2(QRegularExpression(QStringLiteral("^\"[^\"]+\" \\([^()]+\\)$")).match(texts.at(2)).hasMatch(),
             qPrintable(texts.at(2)));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("buildDateLabel"))->alignment(), Qt::AlignCenter);
}

void tst_QtDialogAbout::buildDateInDefaultLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates)
                           << "^Build on \\p{Lu}\\p{Ll}+day, \\p{Lu}\\p{Ll}+ \\d{1,2}, \\d{4}$";
    // German weekdays end in "tag" but for Mittwoch, hence the second ending. The Unicode classes
    // also cover letters outside ASCII, as in the name of the third month.
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                           << "^Build on \\p{Lu}\\p{Ll}+(tag|woch), \\d{1,2}\\. \\p{Lu}\\p{Ll}+ \\d{4}$";
}

void tst_QtDialogAbout::buildDateInDefaultLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, pattern);
    // Set before the dialog is made, because its text is read straight after construction.
    QLocale::setDefault(locale);
    QtDialogAbout dialog(nullptr);
    const QString text = value(dialog, "buildDateLabel");
    QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text));
    QVERIFY(text.startsWith(QLatin1String("Build on ")));
    // "Build on " is nine characters long, so the date starts at index 9. Reading it back in the
    // same locale and format shows that it is a real date and not just text of the right shape.
    const QDate date = locale.toDate(text.mid(9), QLocale::LongFormat);
    QVERIFY2(date.isValid(), qPrintable(text));
    // One day of tolerance: a build made in a time zone ahead of this one can carry tomorrow's
    // date.
    QVERIFY(date <= QDate::currentDate().addDays(1));
    QCOMPARE(text, QStringLiteral("Build on ") + QtSystemInformation::buildDate(locale));
}

void tst_QtDialogAbout::processorCountInDefaultLocale()
{
    // This locale writes numbers with digits other than 0 to 9, so a count formatted without the
    // locale stands out.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    QtDialogAbout dialog(nullptr);
    const QString count = value(dialog, "logicalProcessorsLabel");
    QCOMPARE(count, QLocale(QLocale::Arabic, QLocale::Egypt).toString(QThread::idealThreadCount()));
    // Makes sure that the two ways of writing really differ; otherwise the comparison above would
    // prove nothing.
    QVERIFY(count != QString::number(QThread::idealThreadCount()));
}

void tst_QtDialogAbout::closeButton()
{
    QWidget parent;
    // Made on the heap and watched by a QPointer, so a dialog that deletes itself on closing is
    // noticed. If a check fails before the delete at the end, the parent still cleans up.
    QPointer<QtDialogAbout> dialog = new QtDialogAbout(&parent);
    auto *buttonBox = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QPushButton *close = dialog->findChild<QPushButton *>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QCOMPARE(close, buttonBox->button(QDialogButtonBox::Close));
    QCOMPARE(buttonBox->buttonRole(close), QDialogButtonBox::RejectRole);
    // Icons cannot be compared directly, so both are drawn at the same size and the pictures are
    // compared.
    QCOMPARE(DialogChecks::iconImage(close->icon(), 16),
             DialogChecks::iconImage(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton), 16));

    // Must be in place before exec(), which returns only after the dialog has been closed. The
    // click therefore comes from within the dialog's own event loop.
    const ModalDriver user([close](QWidget *) { QTest::mouseClick(close, Qt::LeftButton); });
    // The button has the reject role, so clicking it must end the dialog with Rejected.
    QCOMPARE(dialog->exec(), int(QDialog::Rejected));
    QVERIFY(!dialog.isNull());
    QVERIFY(!dialog->isVisible());
    delete dialog.data();
}

void tst_QtDialogAbout::logoButtonOpensToolkitAbout()
{
    QtDialogAbout dialog(nullptr);
    QPushButton *logo = logoButton(dialog);
    QVERIFY(logo);
    auto *buttonBox = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QCOMPARE(logo->parentWidget(), buttonBox);
    QCOMPARE(buttonBox->buttonRole(logo), QDialogButtonBox::ActionRole);
    QCOMPARE(logo->text(), QString());
    QVERIFY(!logo->icon().isNull());
    QCOMPARE(DialogChecks::iconImage(logo->icon(), 32),
             DialogChecks::iconImage(QIcon(QStringLiteral(":/icon/qt.png")), 32));
    // Checks the size of the picture in the resources, which the scaled icons above would not
    // reveal.
    QCOMPARE(QImage(QStringLiteral(":/icon/qt.png")).size(), QSize(600, 600));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QString title;
    bool aboutStillOpen = false;
    // The first function picks the widget to act on and gives null for anything but a message box.
    // The second notes what it sees while the box is open and then closes it. The checks wait
    // until after the click, since a failing QVERIFY inside the lambda would leave just the lambda
    // and not the test.
    ModalDriver user([] { return qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); },
                     [&](QWidget *box) {
                         title = box->windowTitle();
                         aboutStillOpen = dialog.isVisible();
                         box->close();
                     });
    // The checks that follow rely on the box having been opened and closed by the time this call
    // returns.
    QTest::mouseClick(logo, Qt::LeftButton);
    QCOMPARE(user.handled(), 1);
    QCOMPARE(title, QStringLiteral("About Qt"));
    QVERIFY(aboutStillOpen);
    QVERIFY(dialog.isVisible());
}

void tst_QtDialogAbout::fixedSize()
{
    QtDialogAbout dialog(nullptr);
    DialogChecks::fixedSize(dialog);
}

// Widgets need a full QApplication. The moc file is included below because the class with Q_OBJECT
// is defined in this source and not in a header.
QTEST_MAIN(tst_QtDialogAbout)
#include "tst_qtdialogabout.moc"
