/*
 * Exercises a label that shows one web link, first by its properties and HTML, then with mouse and
 * key events. init() empties the recorder and routes https addresses to it before each test, so an
 * address the label opens through QDesktopServices ends in a list the test compares, with no
 * browser started. cleanup() takes the route away again. Tests that click or type first wait until
 * their window is exposed.
 */
#include "dialogs/QtLabelHttp.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

// Stands in for the browser: QDesktopServices hands it the addresses.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // Called by its name as a string, so the meta-object system must know it: renamed here but not
    // in init(), the file still compiles and no address is recorded.
    void open(const QUrl &url) { urls.append(url); }
};

class tst_QtLabelHttp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void construction();
    void textInsertedLiterally_data();
    void textInsertedLiterally();
    void clickOpensAddress();
    void keyboardReachesAndOpensLink();
    void pointingHandOverWholeLabel();

private:
    // A member because QDesktopServices keeps a pointer to it from init() until cleanup(), across
    // the whole test.
    UrlRecorder m_recorder;
};

void tst_QtLabelHttp::init()
{
    m_recorder.urls.clear();
    // The handler counts for this scheme only; a test address with another scheme would bypass the
    // recorder.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_recorder, "open");
}

void tst_QtLabelHttp::cleanup()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void tst_QtLabelHttp::construction()
{
    QWidget parent;
    QtLabelHttp *label = new QtLabelHttp(QStringLiteral("https://example.org/a"), QStringLiteral("A page"), &parent);
    QCOMPARE(label->parent(), &parent);
    QVERIFY(!label->isWindow());
    QCOMPARE(label->text(), QStringLiteral("<a href=\"https://example.org/a\">A page</a>"));
    QCOMPARE(label->textFormat(), Qt::RichText);
    QCOMPARE(label->textInteractionFlags(), Qt::TextBrowserInteraction);
    QVERIFY(label->openExternalLinks());
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    // Left to QLabel's defaults: the dialogs align the links themselves.
    QCOMPARE(label->alignment(), QLabel().alignment());
    QVERIFY(!label->wordWrap());
    QCOMPARE(label->toolTip(), QString());
}

void tst_QtLabelHttp::textInsertedLiterally_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("%2 in the text") << "https://example.org/" << "50%2 off"
                                    << "<a href=\"https://example.org/\">50%2 off</a>";
    // Chained QString::arg calls on a template with %1 for the address and %2 for the text fail
    // here: the second call fills the lowest marker left, the %1 from the address, so "page" lands
    // in the href and %2 stays as the link text.
    QTest::newRow("%1 in the address") << "https://example.org/%1" << "page"
                                       << "<a href=\"https://example.org/%1\">page</a>";
    QTest::newRow("%2 in the address") << "https://example.org/%2" << "%1"
                                       << "<a href=\"https://example.org/%2\">%1</a>";
}

void tst_QtLabelHttp::textInsertedLiterally()
{
    QFETCH(QString, address);
    QFETCH(QString, text);
    QFETCH(QString, html);
    QtLabelHttp label(address, text, nullptr);
    QCOMPARE(label.text(), html);
}

void tst_QtLabelHttp::clickOpensAddress()
{
    QtLabelHttp label(QStringLiteral("https://example.org/tune"), QStringLiteral("Tune"), nullptr);
    // Puts the short text under rect().center(), which is (99, 19) for 200 x 40. At the default
    // left alignment the click in the centre would miss it.
    label.setAlignment(Qt::AlignCenter);
    label.resize(200, 40);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, label.rect().center());
    QCOMPARE(m_recorder.urls, QList<QUrl>{ QUrl(QStringLiteral("https://example.org/tune")) });

    // Beside the link text nothing opens.
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QCOMPARE(m_recorder.urls.size(), 1);
}

void tst_QtLabelHttp::keyboardReachesAndOpensLink()
{
    QWidget window;
    // Gives the Tab chain a start: created before the label, the line edit comes before it in the
    // tab order.
    QLineEdit *before = new QLineEdit(&window);
    QtLabelHttp *label = new QtLabelHttp(QStringLiteral("https://example.org/key"), QStringLiteral("Key"), &window);
    QVBoxLayout *layout = new QVBoxLayout(&window);
    layout->addWidget(before);
    layout->addWidget(label);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Xvfb has no window manager to hand out the focus.
    QApplication::setActiveWindow(&window);
    QCOMPARE(QApplication::activeWindow(), &window);
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(label->hasFocus());
    // The next Tab moves the keyboard focus onto the link inside the label.
    QTest::keyClick(label, Qt::Key_Tab);
    QVERIFY(label->hasFocus());
    QTest::keyClick(label, Qt::Key_Return);
    QCOMPARE(m_recorder.urls, QList<QUrl>{ QUrl(QStringLiteral("https://example.org/key")) });
}

void tst_QtLabelHttp::pointingHandOverWholeLabel()
{
    // The cursor belongs to the label widget, not only to the link text, so
    // no child of the label and no part of it has another shape.
    QtLabelHttp label(QStringLiteral("https://example.org/"), QStringLiteral("x"), nullptr);
    label.resize(300, 60);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // cursor() alone also returns an inherited shape; this attribute is set only when the label
    // has a cursor of its own.
    QVERIFY(label.testAttribute(Qt::WA_SetCursor));
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label.childAt(QPoint(290, 50)), nullptr);
    QTest::mouseMove(&label, QPoint(290, 50));
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
}

QTEST_MAIN(tst_QtLabelHttp)
#include "tst_qtlabelhttp.moc"
