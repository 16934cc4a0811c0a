#pragma once

#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A small tmpfs of its own, mounted on a temporary folder (needs root) and unmounted at the
// end: a disk that a test fills to its last bytes, or turns read-only.
class ScratchMount {
public:
    explicit ScratchMount(qint64 bytes);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    // Empty when the folder is mounted; otherwise why not, for QSKIP.
    const QString& failure() const { return failure_; }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Takes every free byte into a file of its own; freeSpace() gives them back.
    bool fill();
    bool freeSpace();
    bool makeReadOnly();

private:
    QTemporaryDir dir_;
    QString failure_;
    bool mounted_ = false;
};

} // namespace velmora::test
