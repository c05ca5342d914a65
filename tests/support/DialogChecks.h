#pragma once

#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QtTest>

// Checks that both dialogs share: compare from the caller with
// QTest::currentTestFailed() afterwards.
namespace DialogChecks {

// The dialog is exactly as large as its layout wants and refuses any other size.
inline void fixedSize(QWidget &dialog)
{
    QCOMPARE(dialog.layout()->sizeConstraint(), QLayout::SetFixedSize);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize size = dialog.size();
    QCOMPARE(size, dialog.sizeHint());
    QCOMPARE(dialog.minimumSize(), size);
    QCOMPARE(dialog.maximumSize(), size);
    dialog.resize(size + QSize(100, 80));
    QCOMPARE(dialog.size(), size);
}

// An icon's picture, for comparing icons made separately.
inline QImage iconImage(const QIcon &icon, int size)
{
    return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace DialogChecks
