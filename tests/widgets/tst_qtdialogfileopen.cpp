/*
 * Checks QtDialogFileOpen twice: freshly made, against a plain QFileDialog, and opened modally on
 * a temporary directory. Since exec() blocks, the second test does the user's part in a
 * ModalDriver step, which leaves what it saw in local variables; these are compared once exec()
 * has returned.
 */
#include "tests/support/ModalDriver.h"
#include "widgets/QtDialogFileOpen.h"

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QtTest>

// The file-open dialog, run modally and used as a person would use it.
class tst_QtDialogFileOpen : public QObject
{
    Q_OBJECT

public:
    static void initMain();

private slots:
    void publicInterface();
    void acceptsOneExistingFile();

private:
    static QAbstractItemView *shownView(const QWidget *dialog);
};

// QTEST_MAIN calls this before it creates the application object, so the attribute is in place
// before any dialog is made.
void tst_QtDialogFileOpen::initMain()
{
    // The toolkit's own dialog, even where a desktop would offer a native one.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

// The dialog has a list and a detail view but shows one at a time, and its sidebar is an item view
// too; hence the check of both name and visibility. Null when neither view is shown.
QAbstractItemView *tst_QtDialogFileOpen::shownView(const QWidget *dialog)
{
    const QList<QAbstractItemView *> views = dialog->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views) {
        const QString name = view->objectName();
        if ((name == QLatin1String("listView") || name == QLatin1String("treeView")) && view->isVisible())
            return view;
    }
    return nullptr;
}

void tst_QtDialogFileOpen::publicInterface()
{
    QWidget parent;
    const QtDialogFileOpen dialog(&parent);
    QCOMPARE(dialog.parentWidget(), &parent);
    QVERIFY(dialog.isWindow());

    const QMetaObject *meta = dialog.metaObject();
    QCOMPARE(meta->superClass(), &QFileDialog::staticMetaObject);
    // Subtracting the offset leaves out inherited members, so zero means the class adds no
    // signals, slots or invokable methods of its own.
    QCOMPARE(meta->methodCount() - meta->methodOffset(), 0);
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), 0);

    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
    // Everything else is as a plain file dialog has it.
    const QFileDialog plain;
    QCOMPARE(dialog.options(), plain.options());
    QCOMPARE(dialog.nameFilters(), plain.nameFilters());
    QCOMPARE(dialog.directory(), plain.directory());
}

void tst_QtDialogFileOpen::acceptsOneExistingFile()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    for (const QString &name : { QStringLiteral("one.png"), QStringLiteral("two.png") }) {
        QFile file(directory.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString missing = directory.filePath(QStringLiteral("three.png"));

    QtDialogFileOpen dialog(nullptr);
    dialog.setDirectory(directory.path());
    // The starting values are ones the checks below reject, so a step that never ran cannot pass.
    bool openForMissing = true;
    bool listed = false;
    int selectedInView = -1;
    QString lastClicked;
    bool accepted = false;
    ModalDriver driver([&](QWidget *) {
        // A file that does not exist cannot be opened.
        typeFileName(&dialog, missing);
        const QPushButton *open = dialogButton(&dialog, QDialogButtonBox::Open);
        openForMissing = open && open->isEnabled();

        // Control-clicking both files leaves only the last one selected.
        QAbstractItemView *view = shownView(&dialog);
        // The file system model fills in from a background thread, so the rows may arrive only
        // after events have been processed.
        listed = view && QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) == 2; });
        if (listed) {
            for (int row = 0; row < 2; ++row) {
                const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                  view->visualRect(index).center());
                // The path is read from the clicked row, so the test does not depend on how the
                // view sorts the files.
                lastClicked = index.data(QFileSystemModel::FilePathRole).toString();
            }
            // A view allowing several selections would have 2 rows here after the two
            // control-clicks; single selection leaves 1.
            selectedInView = view->selectionModel()->selectedRows().size();
        }
        // If Open is disabled this closes the dialog and gives false, so exec() still returns and
        // the checks below report the failure.
        accepted = clickDialogButton(&dialog, QDialogButtonBox::Open);
    });
    const int result = dialog.exec();

    QCOMPARE(driver.handled(), 1);
    QVERIFY(!openForMissing);
    QVERIFY(listed);
    QCOMPARE(selectedInView, 1);
    QVERIFY(accepted);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(QFileInfo::exists(lastClicked));
    QCOMPARE(dialog.selectedFiles(), QStringList{ lastClicked });
    QCOMPARE(dialog.selectedFile(), lastClicked);
}

QTEST_MAIN(tst_QtDialogFileOpen)
#include "tst_qtdialogfileopen.moc"
