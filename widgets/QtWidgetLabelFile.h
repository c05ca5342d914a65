#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// A form field for one image file: a label with the chosen path, a button
// that opens a file dialog and a button that clears the choice. The label
// takes the room the field has, shows as much of the path as fits (the
// whole path in its tool tip) and says "None" when no file is chosen.
// Owners learn the value from fileChanged.
class QtWidgetLabelFile : public QWidget
{
    Q_OBJECT

public:
    QtWidgetLabelFile(const QString &text, QWidget *parent);
    ~QtWidgetLabelFile() override;

    // Shows another path, as when an owner puts its default back; says
    // nothing through fileChanged, which tells of the user's choices.
    void setFile(const QString &path);

    // The file dialog's filter: every format the image reader can read
    // here, by the file name extensions it is known by.
    static QString imageNameFilter(const QList<QByteArray> &readableFormats);
    // Where the file dialog opens: the chosen file's folder while it
    // exists, else the user's Pictures folder, else their home folder.
    static QString startFolder(const QString &chosenPath);

signals:
    void fileChanged(const QString &_sFilename);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openFile();
    void removeFile();
    void showPath();

    QLabel *m_label;
    // The whole path, which the label shows elided to its width.
    QString m_path;
};
