/*
 * Fills a combo box with the places to browse, picked from the mounted volumes and the home
 * folder; each entry carries its root path as item data, which drive() reads back.
 */
#include "nettools/ftp/DriveListBox.h"

#include <QDir>
#include <QSignalBlocker>
#include <QStorageInfo>

namespace velmora {

DriveListBox::DriveListBox(QWidget* parent)
    : QComboBox(parent) {
    reload();
    // Qt raises activated only for the user's choice, so choosing from code raises no Change.
    connect(this, &QComboBox::activated, this, [this] { Q_EMIT Change(); });
}

void DriveListBox::reload() {
    const QString chosen = drive();
    QStringList mounts;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        mounts.append(volume.rootPath());
    drives_ = localdrives::browsable(mounts, QDir::homePath());
    const QSignalBlocker quiet(this);
    clear();
    for (const localdrives::Drive& d : drives_)
        addItem(d.label, d.root);
    setDriveOf(chosen.isEmpty() ? QDir::currentPath() : chosen);
}

QString DriveListBox::drive() const {
    return currentData().toString();
}

void DriveListBox::setDriveOf(const QString& path) {
    const QSignalBlocker quiet(this);
    const qsizetype index = localdrives::driveOf(drives_, QDir::cleanPath(path));
    // A path on no listed drive selects the first entry.
    setCurrentIndex(index < 0 ? 0 : static_cast<int>(index));
}

} // namespace velmora
