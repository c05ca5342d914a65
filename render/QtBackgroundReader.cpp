#include "render/QtBackgroundReader.h"

#include "app/QtLog.h"
#include "render/QtBackgroundImage.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

struct QtBackgroundReader::Mailbox
{
    QMutex mutex;
    // Null once the reader is gone: a read that ends later is dropped.
    QtBackgroundReader *reader = nullptr;
};

QtBackgroundReader *QtBackgroundReader::instance()
{
    static QPointer<QtBackgroundReader> reader;
    if (!reader)
        reader = new QtBackgroundReader;
    return reader;
}

QtBackgroundReader::QtBackgroundReader()
    : QObject(QCoreApplication::instance())
    , m_reading(false)
    , m_mailbox(std::make_shared<Mailbox>())
{
    setObjectName(QStringLiteral("QtBackgroundReader"));
    m_mailbox->reader = this;
}

QtBackgroundReader::~QtBackgroundReader()
{
    const QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->reader = nullptr;
}

void QtBackgroundReader::hold(const QString &path, const QSize &viewSize)
{
    const Key key{ path, viewSize };
    Picture &picture = m_pictures[key];
    if (picture.holders++ > 0)
        return;
    m_waiting.append(key);
    // From the event loop: a caller that reads it now meanwhile (readNow)
    // leaves the thread nothing to do.
    QMetaObject::invokeMethod(this, &QtBackgroundReader::readNext, Qt::QueuedConnection);
}

void QtBackgroundReader::release(const QString &path, const QSize &viewSize)
{
    const Key key{ path, viewSize };
    const auto found = m_pictures.find(key);
    if (found == m_pictures.end() || --found->holders > 0)
        return;
    m_pictures.erase(found);
    m_waiting.removeAll(key);
}

QtBackgroundReader::Status QtBackgroundReader::image(const QString &path, const QSize &viewSize, QImage *image) const
{
    const Picture picture = m_pictures.value(Key{ path, viewSize });
    *image = picture.image;
    return picture.status;
}

QtBackgroundReader::Status QtBackgroundReader::readNow(const QString &path, const QSize &viewSize, QImage *image)
{
    const Key key{ path, viewSize };
    if (m_pictures.value(key).status == Reading) {
        QString failure;
        finished(key, QtBackgroundImage::read(path, viewSize, &failure), failure);
    }
    return this->image(path, viewSize, image);
}

void QtBackgroundReader::readNext()
{
    // One picture at a time: two large ones would hold the memory of both.
    if (m_reading || m_waiting.isEmpty())
        return;
    const Key key = m_waiting.takeFirst();
    if (m_pictures.value(key).status != Reading) {
        readNext();
        return;
    }
    m_reading = true;
    const std::shared_ptr<Mailbox> mailbox = m_mailbox;
    // The read is a queued call to an object of a new thread, which runs
    // there once the thread's loop starts (the toolkit for Windows has no
    // QThread::create). The thread ends when the picture is read; one that a
    // file holds up for good is left behind when the program ends.
    QThread *thread = new QThread;
    QObject *work = new QObject;
    work->moveToThread(thread);
    QMetaObject::invokeMethod(
            work,
            [mailbox, key, thread] {
                QString failure;
                const QImage image = QtBackgroundImage::read(key.path, key.viewSize, &failure);
                {
                    const QMutexLocker lock(&mailbox->mutex);
                    if (QtBackgroundReader *reader = mailbox->reader) {
                        QMetaObject::invokeMethod(
                                reader,
                                [reader, key, image, failure] { reader->threadFinished(key, image, failure); },
                                Qt::QueuedConnection);
                    }
                }
                thread->quit();
            },
            Qt::QueuedConnection);
    thread->setObjectName(QStringLiteral("QtBackgroundReader"));
    connect(thread, &QThread::finished, work, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void QtBackgroundReader::threadFinished(const Key &key, const QImage &image, const QString &failure)
{
    m_reading = false;
    finished(key, image, failure);
    readNext();
}

void QtBackgroundReader::finished(const Key &key, const QImage &image, const QString &failure)
{
    const auto found = m_pictures.find(key);
    if (found != m_pictures.end() && found->status == Reading) {
        found->status = image.isNull() ? Failed : Read;
        found->image = image;
    }
    if (image.isNull() && !m_logged.contains(key.path)) {
        m_logged.insert(key.path);
        QtLog::write(failure);
    }
    emit imageChanged(key.path, key.viewSize);
}
