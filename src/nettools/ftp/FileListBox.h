#pragma once

#include <QListView>

class QFileSystemModel;

namespace velmora {

// The file list: every file of one folder. It follows changes in the folder by itself.
class FileListBox final : public QListView {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    QString path() const { return path_; }
    void setPath(const QString& folder);
    // The selected file's name, empty when none is selected.
    QString fileName() const;
    // Selects the file of that name, when it is listed.
    void selectFile(const QString& name);

private:
    QFileSystemModel* model_;
    QString path_;
};

} // namespace velmora
