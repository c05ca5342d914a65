#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

// Reads the background pictures of every view of the process, each once for
// the views of one size, on a thread of its own: a large picture or a slow
// disk never holds back the windows, their frames or their input. Says in
// the log, once a run, why a picture cannot be shown.
class QtBackgroundReader : public QObject
{
    Q_OBJECT

public:
    enum Status { Reading, Read, Failed };

    // The process's reader, made on first use.
    static QtBackgroundReader *instance();

    ~QtBackgroundReader() override;

    // A view of viewSize shows the picture at path: it is read (if it is not
    // yet) and kept until every view that held it has let it go.
    void hold(const QString &path, const QSize &viewSize);
    void release(const QString &path, const QSize &viewSize);

    // The picture at path as a held view of viewSize shows it: Read, with
    // image set; Failed; or Reading, and imageChanged follows when it is
    // read. readNow reads it on the calling thread instead, and waits.
    Status image(const QString &path, const QSize &viewSize, QImage *image) const;
    Status readNow(const QString &path, const QSize &viewSize, QImage *image);

signals:
    // The picture for a view of _sizeView at _sPath has been read, or
    // could not be.
    void imageChanged(const QString &_sPath, const QSize &_sizeView);

private:
    struct Key
    {
        QString path;
        QSize viewSize;
        bool operator==(const Key &other) const { return path == other.path && viewSize == other.viewSize; }
    };
    friend uint qHash(const Key &key, uint seed) { return qHash(key.path, seed) ^ qHash(key.viewSize.width() * 65536 + key.viewSize.height(), seed); }

    struct Picture
    {
        int holders = 0;
        Status status = Reading;
        QImage image;
    };
    // Shared with the reading thread, which may outlive the reader.
    struct Mailbox;

    QtBackgroundReader();
    // Starts reading the next picture waited for, when none is being read.
    void readNext();
    // The reading thread has read key's picture.
    void threadFinished(const Key &key, const QImage &image, const QString &failure);
    // Keeps what was read for the views that hold it, and logs a failure.
    void finished(const Key &key, const QImage &image, const QString &failure);

    QHash<Key, Picture> m_pictures;
    QVector<Key> m_waiting;
    bool m_reading;
    // Paths whose failure has been logged.
    QSet<QString> m_logged;
    std::shared_ptr<Mailbox> m_mailbox;
};
