#pragma once

#include <QWidget>

class QLabel;

// A form field for one image file: a label with the chosen path, a button
// that opens a file dialog and a button that clears the choice. It keeps no
// file name of its own; owners learn the value from fileChanged.
class QtWidgetLabelFile : public QWidget
{
    Q_OBJECT

public:
    QtWidgetLabelFile(const QString &text, QWidget *parent);
    ~QtWidgetLabelFile() override;

    // Shows another path, as when an owner puts its default back, elided as
    // a chosen one is; says nothing through fileChanged, which tells of the
    // user's choices.
    void setFile(const QString &path);

signals:
    void fileChanged(const QString &_sFilename);

private:
    void openFile();
    void removeFile();

    QLabel *m_label;
};
