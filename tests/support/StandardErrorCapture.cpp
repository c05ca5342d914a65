/*
 * Redirects descriptor 2 into a temporary file and later restores it, which also catches output
 * that bypasses stderr's buffer.
 */
#include "tests/support/StandardErrorCapture.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

StandardErrorCapture::StandardErrorCapture()
{
    std::fflush(stderr);
    if (!m_file.open())
        return;
    m_saved = dup(2);
    m_capturing = m_saved >= 0 && dup2(m_file.handle(), 2) >= 0;
}

StandardErrorCapture::~StandardErrorCapture()
{
    finish();
}

bool StandardErrorCapture::isCapturing() const
{
    return m_capturing;
}

QByteArray StandardErrorCapture::finish()
{
    // Makes a second call harmless, such as the destructor's after a test has already called
    // finish().
    if (m_saved < 0)
        return QByteArray();
    std::fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    m_saved = -1;
    m_capturing = false;
    m_file.seek(0);
    return m_file.readAll();
}
