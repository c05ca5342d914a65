/*
 * Drives an image file field, a label with an open and a remove button, through simulated clicks
 * and checks the label's text, its tool tip and the fileChanged signal. Many tests build the field
 * with makeShown, which also attaches a signal spy, and then click the open button while a
 * ModalDriver stands by with a callback that works inside the dialog. The driver has to exist
 * before the click, because the click does not return until the dialog has closed. initTestCase
 * first writes two images, one with a short and one with a long path, which later tests choose.
 * Slots ending in _data supply the rows for the slot they are named after.
 */
#include "tests/support/ModalDriver.h"
#include "widgets/QtDialogFileOpen.h"
#include "widgets/QtWidgetLabelFile.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListView>
#include <QStandardPaths>
#include <QStyle>
#include <QtTest>

// The image file field in a real window, choosing real files through its
// real dialog.
class tst_QtWidgetLabelFile : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void initTestCase();
    void publicInterface();
    void noFileSaysNone_data();
    void noFileSaysNone();
    void buttonsAreSquareAndLabelTakesTheRest();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void acceptShowsPathAndEmitsIt_data();
    void acceptShowsPathAndEmitsIt();
    void removeEmitsEmptyString_data();
    void removeEmitsEmptyString();
    void pathFollowsTheLabelsWidth();
    void imageNameFilter_data();
    void imageNameFilter();
    void dialogOffersWhatCanBeRead();
    void dialogOpensWhereThePicturesAre_data();
    void dialogOpensWhereThePicturesAre();
    void ownerDeletedWhileDialogOpen_data();
    void ownerDeletedWhileDialogOpen();

private:
    // The field as a window of its own, with its parts.
    struct Fixture {
        // Owns the label and the buttons as its child widgets, so the plain pointers below are
        // valid only as long as this one.
        std::unique_ptr<QtWidgetLabelFile> field;
        QLabel *label = nullptr;
        // Both buttons stay null unless the field has exactly two push buttons as direct children.
        QPushButton *openButton = nullptr;
        QPushButton *removeButton = nullptr;
        // Declared after the field, so it is destroyed first, while the object it listens to still
        // exists.
        std::unique_ptr<QSignalSpy> spy;
    };
    static Fixture makeShown(int width, const QString &text = QStringLiteral("No image chosen"));
    // Opens the dialog with the open button and chooses a file in it.
    static bool choose(const Fixture &fixture, const QString &path);
    QString writeImage(const QString &relativePath) const;

    // Removed with its contents when the test object is destroyed; both image paths below point
    // into it.
    QTemporaryDir m_dir;
    QString m_shortPath;
    QString m_longPath;
};

// QTEST_MAIN calls this before it constructs the application, hence static. The driver callbacks
// depend on it: they look up child widgets such as fileTypeCombo and listView, which a native
// dialog does not have.
void tst_QtWidgetLabelFile::initMain()
{
    // The toolkit's own dialog, even where a desktop would offer a native one.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// A failed check here makes Qt Test skip the test functions, so none of them runs without its
// images.
void tst_QtWidgetLabelFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_shortPath = writeImage(QStringLiteral("a.png"));
    m_longPath = writeImage(QStringLiteral("a directory with a rather long name/and one more level of folders/"
                                           "the picture that was chosen.jpeg"));
    QVERIFY(!m_shortPath.isEmpty());
    QVERIFY(!m_longPath.isEmpty());
}

// Returns the full path of the new image, or a null string if it could not be saved, which
// initTestCase turns into a failure.
QString tst_QtWidgetLabelFile::writeImage(const QString &relativePath) const
{
    const QString path = m_dir.filePath(relativePath);
    // QImage::save creates no directories, so those of the long path must exist first. The result
    // needs no check of its own: without the directory the save below fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::green);
    // The format follows from the file name's extension, so the long path needs a JPEG writer and
    // the short one a PNG writer.
    return image.save(path) ? path : QString();
}

// Builds the field without a parent, at the given width and the height it asks for, and returns it
// once it is on screen.
tst_QtWidgetLabelFile::Fixture tst_QtWidgetLabelFile::makeShown(int width, const QString &text)
{
    Fixture fixture;
    fixture.field.reset(new QtWidgetLabelFile(text, nullptr));
    fixture.label = fixture.field->findChild<QLabel *>();
    // The list follows the order of the field's children, so the first button counts as the open
    // button only if the field adds it before the remove button.
    const QList<QPushButton *> buttons = fixture.field->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    if (buttons.size() == 2) {
        fixture.openButton = buttons.at(0);
        fixture.removeButton = buttons.at(1);
    }
    // Attached before the field is shown, so a signal emitted during showing or layout would be
    // counted too.
    fixture.spy.reset(new QSignalSpy(fixture.field.get(), &QtWidgetLabelFile::fileChanged));
    fixture.field->resize(width, fixture.field->sizeHint().height());
    fixture.field->show();
    // Only a warning, because QVERIFY returns without a value and cannot be used in a function
    // that returns one.
    if (!QTest::qWaitForWindowExposed(fixture.field.get()))
        qWarning("the field was not exposed");
    return fixture;
}

// True only if the path could be typed, the Open button clicked and exactly one dialog was
// handled. The callback runs during the mouse click, so its result is ready when the click
// returns.
bool tst_QtWidgetLabelFile::choose(const Fixture &fixture, const QString &path)
{
    bool chosen = false;
    ModalDriver driver([&](QWidget *dialog) {
        chosen = typeFileName(dialog, path) && clickDialogButton(dialog, QDialogButtonBox::Open);
    });
    QTest::mouseClick(fixture.openButton, Qt::LeftButton);
    return chosen && driver.handled() == 1;
}

// Pins what the class shows to its users: its base class, its one signal and its layout. A new
// slot, property or invokable method in the field makes this fail.
void tst_QtWidgetLabelFile::publicInterface()
{
    const QString text = QStringLiteral("A first text far too long to fit, which the field shows as it is given");
    QWidget parent;
    // Owned by the parent on the stack, which deletes it at the end of the test.
    auto *field = new QtWidgetLabelFile(text, &parent);
    QCOMPARE(field->parentWidget(), &parent);
    QVERIFY(!field->isWindow());

    const QMetaObject *meta = field->metaObject();
    QCOMPARE(meta->superClass(), &QWidget::staticMetaObject);
    // methodCount includes inherited methods and methodOffset is the number of those, so the
    // difference is what the class itself declares.
    QCOMPARE(meta->methodCount() - meta->methodOffset(), 1);
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 0);
    const QMetaMethod signal = meta->method(meta->methodOffset());
    QCOMPARE(signal.methodType(), QMetaMethod::Signal);
    QCOMPARE(signal.access(), QMetaMethod::Public);
    QCOMPARE(signal.methodSignature(), QByteArray("fileChanged(QString)"));
    // The name comes from the signal's declaration, so renaming the parameter there fails this
    // check.
    QCOMPARE(signal.parameterNames(), QList<QByteArray>{ "_sFilename" });

    // A label with the text unchanged, then the open and the remove button:
    // icons of the style, tool tips, no text.
    const auto *layout = qobject_cast<QHBoxLayout *>(field->layout());
    QVERIFY(layout);
    QCOMPARE(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(layout->count(), 3);
    const auto *label = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    const struct {
        QStyle::StandardPixmap icon;
        QString toolTip;
    } buttons[] = { { QStyle::SP_DialogOpenButton, QStringLiteral("Open image...") },
                    { QStyle::SP_TrashIcon, QStringLiteral("Remove image") } };
    // Item 0 of the layout is the label, so button i sits at item i + 1.
    for (int i = 0; i < 2; ++i) {
        const auto *button = qobject_cast<QPushButton *>(layout->itemAt(i + 1)->widget());
        QVERIFY(button);
        QCOMPARE(button->parent(), field);
        QVERIFY(button->text().isEmpty());
        QCOMPARE(button->toolTip(), buttons[i].toolTip);
        // Icons cannot be compared directly, so both are rendered at 16 pixels and compared as
        // images. The check that the expected image is not null keeps two missing icons from
        // passing as equal.
        const QImage expected = QApplication::style()->standardIcon(buttons[i].icon).pixmap(16).toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(button->icon().pixmap(16).toImage(), expected);
    }
}

void tst_QtWidgetLabelFile::buttonsAreSquareAndLabelTakesTheRest()
{
    const Fixture fixture = makeShown(240);
    // Taken from the layout rather than written as a number, so the positions below hold for
    // whatever spacing is in force.
    const int spacing = fixture.field->layout()->spacing();
    // A failed QCOMPARE leaves only this lambda, not the test; the failure is recorded all the
    // same.
    const auto check = [&] {
        QCOMPARE(fixture.openButton->width(), 30);
        QCOMPARE(fixture.removeButton->width(), 30);
        QCOMPARE(fixture.label->x(), 0);
        // QRect::right() is x + width - 1, so the next free pixel is one further. A label at 0
        // that is 168 wide has right() 167, and with a spacing of 6 the button starts at 174.
        QCOMPARE(fixture.openButton->x(), fixture.label->geometry().right() + 1 + spacing);
        QCOMPARE(fixture.removeButton->x(), fixture.openButton->geometry().right() + 1 + spacing);
        QCOMPARE(fixture.removeButton->geometry().right(), fixture.field->width() - 1);
    };
    check();
    const int narrowLabel = fixture.label->width();

    fixture.field->resize(520, fixture.field->height());
    // The field grows by 520 - 240 = 280 pixels, and as the buttons stay 30 wide the label has to
    // gain all of it. The comparison is retried because the layout may need the event loop to
    // settle.
    QTRY_COMPARE(fixture.label->width(), narrowLabel + 280);
    check();
}

void tst_QtWidgetLabelFile::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("chosenBefore");
    QTest::newRow("first text") << false;
    QTest::newRow("after a choice") << true;
}

void tst_QtWidgetLabelFile::cancelChangesNothing()
{
    QFETCH(bool, chosenBefore);
    const Fixture fixture = makeShown(400);
    if (chosenBefore)
        QVERIFY(choose(fixture, m_shortPath));
    const QString before = fixture.label->text();
    // Drops the signal of the earlier choice, so that the count below concerns the cancelled
    // dialog alone.
    fixture.spy->clear();

    QString title;
    ModalDriver driver([&](QWidget *dialog) {
        // Read here because the dialog no longer exists once the click has returned.
        title = dialog->windowTitle();
        // A path other than the current one is typed before cancelling, so a field that took the
        // dialog's text regardless would be caught.
        typeFileName(dialog, m_longPath);
        clickDialogButton(dialog, QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(fixture.openButton, Qt::LeftButton);

    QCOMPARE(driver.handled(), 1);
    QCOMPARE(title, QStringLiteral("Open image..."));
    QCOMPARE(fixture.label->text(), before);
    QCOMPARE(fixture.spy->count(), 0);
    // Every opening makes a dialog of its own and deletes it when it closes.
    QVERIFY(fixture.field->findChildren<QtDialogFileOpen *>().isEmpty());
}

void tst_QtWidgetLabelFile::acceptShowsPathAndEmitsIt_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("longPath");
    QTest::addColumn<bool>("elided");
    QTest::newRow("path fits") << 640 << false << false;
    // At 260 pixels the two buttons leave the label no more than 200, too little for the long
    // path.
    QTest::newRow("path wider than the label") << 260 << true << true;
}

// Chooses a file through the dialog and expects one signal with the full path, even where the
// label has to shorten it.
void tst_QtWidgetLabelFile::acceptShowsPathAndEmitsIt()
{
    QFETCH(int, width);
    QFETCH(bool, longPath);
    QFETCH(bool, elided);
    const QString path = longPath ? m_longPath : m_shortPath;
    const Fixture fixture = makeShown(width);

    QVERIFY(choose(fixture, path));

    QCOMPARE(fixture.spy->count(), 1);
    QCOMPARE(fixture.spy->at(0).at(0).toString(), path);
    QVERIFY(fixture.field->findChildren<QtDialogFileOpen *>().isEmpty());
    QCOMPARE(fixture.label->toolTip(), path);
    const QString shown = fixture.label->text();
    if (!elided) {
        QCOMPARE(shown, path);
        return;
    }
    // The beginning and the end of the path around an ellipsis, within the
    // label's width.
    const int ellipsis = shown.indexOf(QChar(0x2026));
    // Fails both when there is no ellipsis, where indexOf gives -1, and when nothing precedes it.
    QVERIFY2(ellipsis > 0, qPrintable(shown));
    const QString head = shown.left(ellipsis);
    const QString tail = shown.mid(ellipsis + 1);
    QVERIFY(!tail.isEmpty());
    QVERIFY(path.startsWith(head));
    QVERIFY(path.endsWith(tail));
    // Makes sure something was left out: a head of 6 and a tail of 11 characters is fine only for
    // a path longer than 17.
    QVERIFY(head.size() + tail.size() < path.size());
    QVERIFY(QFontMetrics(fixture.label->font()).horizontalAdvance(shown) <= fixture.label->width());
}

void tst_QtWidgetLabelFile::removeEmitsEmptyString_data()
{
    QTest::addColumn<bool>("chosenBefore");
    QTest::addColumn<int>("removals");
    QTest::newRow("first text") << false << 1;
    QTest::newRow("after a choice") << true << 1;
    QTest::newRow("twice") << true << 2;
}

// Expects a signal for each click on remove, whether or not a file is set, and "None" in the label
// afterwards rather than the text the field was made with.
void tst_QtWidgetLabelFile::removeEmitsEmptyString()
{
    QFETCH(bool, chosenBefore);
    QFETCH(int, removals);
    const Fixture fixture = makeShown(400);
    if (chosenBefore)
        QVERIFY(choose(fixture, m_shortPath));
    fixture.spy->clear();

    for (int i = 0; i < removals; ++i)
        QTest::mouseClick(fixture.removeButton, Qt::LeftButton);

    QCOMPARE(fixture.spy->count(), removals);
    // QString treats null and empty as equal in comparisons, so either form passes.
    for (const QList<QVariant> &emission : qAsConst(*fixture.spy))
        QCOMPARE(emission.at(0).toString(), QString());
    QCOMPARE(fixture.label->text(), QStringLiteral("None"));
    QVERIFY(fixture.label->toolTip().isEmpty());
}

void tst_QtWidgetLabelFile::noFileSaysNone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("made without a text") << QString() << QString() << QStringLiteral("None");
    QTest::newRow("made with a text") << QStringLiteral("No image chosen") << QString()
                                      << QStringLiteral("No image chosen");
    QTest::newRow("owner sets no file") << QStringLiteral("No image chosen") << QStringLiteral("") << QStringLiteral("None");
    // No such file is created by the test; the label is expected to show the path as given.
    QTest::newRow("owner sets a file") << QString() << QStringLiteral("/pictures/a.png")
                                       << QStringLiteral("/pictures/a.png");
}

// A field without a file says so in words, not with an empty space.
void tst_QtWidgetLabelFile::noFileSaysNone()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    QFETCH(QString, shown);
    const Fixture fixture = makeShown(400, text);
    // A null path stands for an owner that never calls setFile, so the row checks the text from
    // the constructor.
    if (!path.isNull())
        fixture.field->setFile(path);
    QCOMPARE(fixture.label->text(), shown);
    QCOMPARE(fixture.label->toolTip(), path.isNull() ? QString() : path);
    // Setting the file from code must stay silent; in these tests fileChanged is expected only
    // after an accepted dialog or a click on remove.
    QCOMPARE(fixture.spy->count(), 0);
}

// Whatever width the field had when the path was set, the label shows as
// much of it as its width now takes; the tool tip shows it whole.
void tst_QtWidgetLabelFile::pathFollowsTheLabelsWidth()
{
    // An owner sets the path before the field is laid out, at the width
    // every new widget has.
    QtWidgetLabelFile field(QString(), nullptr);
    field.setFile(m_longPath);
    auto *label = field.findChild<QLabel *>();
    field.resize(260, field.sizeHint().height());
    field.show();
    QVERIFY(QTest::qWaitForWindowExposed(&field));

    // True when the label shows a beginning and an end of the path around an ellipsis and the text
    // fits. Without an ellipsis it is false, even if the whole path is shown.
    const auto fitsAndShowsEnds = [&] {
        const QString shown = label->text();
        const int ellipsis = shown.indexOf(QChar(0x2026));
        return ellipsis > 0 && m_longPath.startsWith(shown.left(ellipsis))
            && m_longPath.endsWith(shown.mid(ellipsis + 1))
            && QFontMetrics(label->font()).horizontalAdvance(shown) <= label->width();
    };
    QTRY_VERIFY2(fitsAndShowsEnds(), qPrintable(label->text()));
    // The text must also make use of the room: in a label 188 pixels wide it has to measure more
    // than 158, and by the check above at most 188.
    const QString narrow = label->text();
    // Far more than the hundred pixels of a new widget.
    QVERIFY(QFontMetrics(label->font()).horizontalAdvance(narrow) > label->width() - 30);

    field.resize(780, field.height());
    QTRY_VERIFY(label->text().size() > narrow.size());
    // Whether the whole path fits at 780 pixels depends on the font and on the temporary
    // directory's name, so both outcomes are accepted.
    QVERIFY2(fitsAndShowsEnds() || label->text() == m_longPath, qPrintable(label->text()));
    QCOMPARE(label->toolTip(), m_longPath);
}

void tst_QtWidgetLabelFile::imageNameFilter_data()
{
    QTest::addColumn<QList<QByteArray>>("formats");
    QTest::addColumn<QString>("filter");
    QTest::newRow("one") << QList<QByteArray>{ "png" } << QStringLiteral("Image files (*.png)");
    QTest::newRow("sorted") << QList<QByteArray>{ "svg", "gif", "bmp" } << QStringLiteral("Image files (*.bmp *.gif *.svg)");
    // In lower case the five entries are jpg, jpeg, jpeg, png and jpg; without the repeats and
    // sorted, jpeg, jpg and png remain.
    QTest::newRow("each once, lower case") << QList<QByteArray>{ "jpg", "JPEG", "jpeg", "png", "JPG" }
                                            << QStringLiteral("Image files (*.jpeg *.jpg *.png)");
}

void tst_QtWidgetLabelFile::imageNameFilter()
{
    QFETCH(QList<QByteArray>, formats);
    QFETCH(QString, filter);
    QCOMPARE(QtWidgetLabelFile::imageNameFilter(formats), filter);
}

// The dialog offers the files the toolkit can read here, whatever their
// extension's case, and no other: GIF and SVG where their readers are
// installed, no TIFF or WebP where theirs are not.
void tst_QtWidgetLabelFile::dialogOffersWhatCanBeRead()
{
    // Asked at run time, so the expected files follow the image plugins installed on the machine.
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    const QStringList extensions = QStringLiteral("bmp gif jpg jpeg png svg tif tiff webp JPG Png txt png.txt xyz")
                                       .split(QLatin1Char(' '));
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QStringList names;
    QStringList expected;
    for (const QString &extension : extensions) {
        // Names that differ in more than case, for the file systems that ignore it.
        const QString stem = extension == extension.toLower() ? QStringLiteral("picture") : QStringLiteral("photo");
        const QString name = stem + QLatin1Char('.') + extension;
        names << name;
        // Looked up in lower case, so photo.JPG is expected wherever jpg is readable. For
        // picture.png.txt the lookup is for "png.txt", which is no format, so that file must not
        // be offered.
        if (readable.contains(extension.toLower().toLatin1()))
            expected << name;
    }
    // Neither name has a dot before "png", so a filter that merely looked at the last letters
    // would wrongly offer them.
    names << QStringLiteral("png") << QStringLiteral("picturepng");
    for (const QString &name : qAsConst(names)) {
        // Empty files are enough, because the dialog's filter goes by name and not by content.
        QFile file(directory.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const Fixture fixture = makeShown(400);

    QStringList filters;
    QStringList shown;
    bool listed = false;
    ModalDriver driver([&](QWidget *dialog) {
        // fileTypeCombo and listView are the object names QFileDialog gives its own widgets.
        if (const auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < combo->count(); ++i)
                filters << combo->itemText(i);
        }
        const auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        // If the view or the expected model is not found, nothing is listed and the check of
        // listed after the click fails.
        auto *model = view ? qobject_cast<QFileSystemModel *>(view->model()) : nullptr;
        if (model) {
            // The model reads directories in the background, so the spy must be in place before
            // the directory is set, or the signal could be missed.
            QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
            qobject_cast<QFileDialog *>(dialog)->setDirectory(directory.path());
            // The directory the dialog first opened in may report as loaded too, so the wait is
            // for the signal that carries the test's own path.
            listed = QTest::qWaitFor([&] {
                return std::any_of(loaded.cbegin(), loaded.cend(), [&](const QList<QVariant> &arguments) {
                    return arguments.at(0).toString() == directory.path();
                });
            });
            // A file the filter does not take may be hidden or shown disabled.
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < model->rowCount(root); ++row) {
                const QModelIndex index = model->index(row, 0, root);
                if (model->flags(index) & Qt::ItemIsEnabled)
                    shown << index.data().toString();
            }
        }
        // Outside the blocks above, so the dialog is closed even when its parts were not found.
        clickDialogButton(dialog, QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(fixture.openButton, Qt::LeftButton);

    QCOMPARE(driver.handled(), 1);
    QVERIFY(listed);
    // Exactly one filter: an additional entry for all files would fail here.
    QCOMPARE(filters.size(), 1);
    QVERIFY2(filters.first().startsWith(QStringLiteral("Image files (*.")), qPrintable(filters.first()));
    // The formats every build of the toolkit reads.
    for (const char *pattern : { "*.bmp", "*.png", "*.ppm", "*.xpm" })
        QVERIFY2(filters.first().contains(QLatin1String(pattern)), qPrintable(filters.first()));
    // The view has an order of its own, so both lists are sorted and only their contents count.
    shown.sort();
    expected.sort();
    QCOMPARE(shown, expected);
}

void tst_QtWidgetLabelFile::dialogOpensWhereThePicturesAre_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("picturesFolder");
    QTest::addColumn<QString>("opensIn");
    QTest::newRow("the chosen picture's folder") << QStringLiteral("photos/a.png") << true << QStringLiteral("photos");
    QTest::newRow("nothing chosen") << QString() << true << QStringLiteral("home/Pictures");
    // The folder "gone" is never created, so the dialog has to fall back to the Pictures folder,
    // as if nothing had been chosen.
    QTest::newRow("chosen folder gone") << QStringLiteral("gone/a.png") << true << QStringLiteral("home/Pictures");
    QTest::newRow("nothing chosen, no Pictures folder") << QString() << false << QStringLiteral("home");
}

// The dialog opens where the user's pictures are, never in the working
// directory ("/" for a saver that the system starts).
void tst_QtWidgetLabelFile::dialogOpensWhereThePicturesAre()
{
    QFETCH(QString, chosen);
    QFETCH(bool, picturesFolder);
    QFETCH(QString, opensIn);
    // Declared before the guards below and so destroyed after them: the environment and the
    // working directory are restored before the folders vanish.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("photos")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("home/.config")));
    if (picturesFolder)
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("home/Pictures")));
    QImage(4, 4, QImage::Format_RGB32).save(root.filePath(QStringLiteral("photos/a.png")));
    // A home of the test's own, without a list of the user's folders.
    const auto setForThisTest = [](const char *name, const QString &value) {
        // Remembered apart from the value, so that a variable that was not set is removed again
        // instead of being left empty.
        const bool wasSet = qEnvironmentVariableIsSet(name);
        const QByteArray was = qgetenv(name);
        qputenv(name, value.toLocal8Bit());
        // Runs at the end of the test, also when a check fails or the test is skipped. The name is
        // kept as a bare pointer, so it has to outlive the guard, as the string literals passed
        // below do.
        return qScopeGuard([name, wasSet, was] { wasSet ? qputenv(name, was) : qunsetenv(name); });
    };
    const auto home = setForThisTest("HOME", root.filePath(QStringLiteral("home")));
    // Where XDG_CONFIG_HOME is set it takes precedence over .config in the home, so changing HOME
    // alone could still lead to the real user's list of folders.
    const auto config = setForThisTest("XDG_CONFIG_HOME", root.filePath(QStringLiteral("home/.config")));
    const QString workingDirectory = QDir::currentPath();
    // None of the rows expects the root directory, so a dialog that falls back to the working
    // directory is noticed.
    QDir::setCurrent(QStringLiteral("/"));
    const auto backToWorkingDirectory = qScopeGuard([&] { QDir::setCurrent(workingDirectory); });

    QString expected = QDir(root.filePath(opensIn)).absolutePath();
#ifdef Q_OS_WIN
    // Windows knows the user's Pictures folder from its own list, which is
    // not the test's to change.
    if (opensIn.startsWith(QLatin1String("home"))) {
        // The row without a Pictures folder cannot be set up here, since the folder is not looked
        // up in the test's home.
        if (!picturesFolder)
            QSKIP("Windows keeps the user's Pictures folder");
        expected = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QVERIFY(QFileInfo(expected).isDir());
    }
#endif

    const Fixture fixture = makeShown(400);
    if (!chosen.isEmpty())
        fixture.field->setFile(root.filePath(chosen));
    QString openedIn;
    ModalDriver driver([&](QWidget *dialog) {
        // Read while the dialog is still open, then the dialog is cancelled so that the click can
        // return.
        openedIn = qobject_cast<QFileDialog *>(dialog)->directory().absolutePath();
        clickDialogButton(dialog, QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(fixture.openButton, Qt::LeftButton);

    QCOMPARE(driver.handled(), 1);
    QCOMPARE(openedIn, expected);
}

void tst_QtWidgetLabelFile::ownerDeletedWhileDialogOpen_data()
{
    QTest::addColumn<bool>("inWindow");
    QTest::newRow("field as its own window") << false;
    QTest::newRow("field in a window") << true;
}

// The field goes while its dialog is open, as when its owner deletes it from
// a slot run by the dialog's event loop; the dialog goes with it. The click
// comes through the window system, as a user's does.
void tst_QtWidgetLabelFile::ownerDeletedWhileDialogOpen()
{
    QFETCH(bool, inWindow);
    std::unique_ptr<QWidget> window;
    // Has no owner at first. In the second row the window's layout hands it to the window; in
    // either row the deletion requested in the callback ends its life.
    QtWidgetLabelFile *created = new QtWidgetLabelFile(QStringLiteral("No image chosen"), nullptr);
    if (inWindow) {
        window.reset(new QWidget);
        (new QHBoxLayout(window.get()))->addWidget(created);
    }
    QWidget *shown = inWindow ? window.get() : created;
    shown->resize(400, shown->sizeHint().height());
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // QPointer becomes null when its object is deleted, which is how the test sees what has gone
    // without touching freed memory.
    const QPointer<QtWidgetLabelFile> field = created;
    // Taken after show, because a widget has no window handle before its native window is created.
    const QPointer<QWindow> handle = shown->windowHandle();
    QSignalSpy spy(field, &QtWidgetLabelFile::fileChanged);
    const QPushButton *openButton = field->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly).value(0);
    QVERIFY(openButton);
    // The click below goes to the window and not to the button, so the button's centre is
    // translated into the window's coordinates.
    const QPoint onOpenButton = openButton->mapTo(shown, openButton->rect().center());

    QPointer<QWidget> opened;
    ModalDriver driver([&](QWidget *dialog) {
        opened = dialog;
        typeFileName(dialog, m_shortPath);
        // Only requests the deletion, which an event loop carries out after this callback has
        // returned. The typed path is never accepted, so no signal may come of it.
        field->deleteLater();
    });
    QTest::mouseClick(handle, Qt::LeftButton, {}, onOpenButton);

    QTRY_VERIFY(field.isNull());
    QCOMPARE(driver.handled(), 1);
    QVERIFY(opened.isNull());
    // As its own window the field takes the handle with it; inside another window that window and
    // its handle stay. So inWindow false expects a null handle and true a live one.
    QCOMPARE(handle.isNull(), !inWindow);
    QCOMPARE(spy.count(), 0);
}

// The moc output is included below because a class with Q_OBJECT is defined in this source file
// and not in a header; without it the class would lack its meta-object and fail to link.
QTEST_MAIN(tst_QtWidgetLabelFile)
#include "tst_qtwidgetlabelfile.moc"
