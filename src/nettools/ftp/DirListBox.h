#pragma once

#include <QTreeView>

class QFileSystemModel;

namespace velmora {

// The folder list: the folders of the chosen drive as a tree; its path is the chosen folder.
// Change is raised whenever the path changes.
// A folder is chosen by a click or by Enter.
class DirListBox final : public QTreeView {
    Q_OBJECT
public:
    explicit DirListBox(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Shows the folders from `drive` down and chooses `folder` (the drive itself when empty);
    // false, with nothing changed, when the folder cannot be opened.
    bool setPath(const QString& drive, const QString& folder = QString());

Q_SIGNALS:
    void Change();

private:
    void choose(const QModelIndex& current);

    QFileSystemModel* model_;
    QString path_;
};

} // namespace velmora
