#pragma once

#include <QByteArray>
#include <QTemporaryFile>

// What the test's own process writes to its standard error from
// construction to finish, kept there instead of shown: for what the code
// under test says to the user there.
class StandardErrorCapture
{
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    bool isCapturing() const;
    // Puts the standard error back and returns what was written meanwhile.
    QByteArray finish();

private:
    QTemporaryFile m_file;
    // The standard error's own descriptor, kept to put it back.
    int m_saved = -1;
    bool m_capturing = false;
};
