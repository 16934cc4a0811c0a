#pragma once

#include "nettools/ftp/LocalDrives.h"

#include <QComboBox>

namespace velmora {

// The drive list: the places of the local machine a user browses (root, home, removable
// media). Change is raised when the user chooses another one.
class DriveListBox final : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget* parent = nullptr);

    // Lists the mounted file systems again, keeping the chosen drive when it is still there.
    void reload();
    // The root folder of the chosen drive.
    QString drive() const;
    // Chooses the drive that holds `path` without raising Change.
    void setDriveOf(const QString& path);

Q_SIGNALS:
    void Change();

private:
    QList<localdrives::Drive> drives_;
};

} // namespace velmora
