#pragma once

#include "app/WindowRegistry.h"
#include "nettools/NettoolsWindows.h"
#include "nettools/ftp/DirListBox.h"
#include "nettools/ftp/FileListBox.h"
#include "nettools/ftp/FrmFTP.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QtTest>

namespace velmora::test {

// Drives the FTP window as a user would: by its controls' names.
class FtpWindowDriver {
public:
    FtpWindowDriver() {
        registerNettoolsWindows(registry());
        window = registry().show<FrmFTP>();
    }

    // Becomes null when the window is destroyed, which waitIdle() checks. The lookups below
    // dereference it directly and need an open window.
    QPointer<FrmFTP> window;

    template <class T> T* find(const char* name) const {
        return window->findChild<T*>(QLatin1String(name));
    }
    QLineEdit* box(const char* name) const { return find<QLineEdit>(name); }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }
    QTreeView* tree() const { return find<QTreeView>("TreeView1"); }
    QAbstractItemModel* model() const { return tree()->model(); }

    // Clicks and waits until the command no longer waits for the network.
    bool click(const char* name, int timeoutMs = 10000) {
        button(name)->click();
        return waitIdle(timeoutMs);
    }
    // qWait() processes events, so the transfer can go on while this waits. Gives false on a
    // timeout and also when the window is gone.
    bool waitIdle(int timeoutMs = 10000) const {
        QElapsedTimer clock;
        clock.start();
        while (window && window->busy() && clock.elapsed() < timeoutMs)
            QTest::qWait(2);
        return window && !window->busy();
    }

    void typeConnection(const QString& server, const QString& user = {},
                        const QString& password = {}) {
        box("txtServer")->setText(server);
        box("txtUser")->setText(user);
        box("txtPassword")->setText(password);
    }

    // The node whose text is `key`, as the tree shows it; invalid when none.
    QModelIndex node(const QString& key) const {
        const QModelIndexList found = model()->match(model()->index(0, 0), Qt::DisplayRole, key, 1,
                                                     Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    static QString picture(const QModelIndex& item) { return item.data(Qt::UserRole).toString(); }
    QString picture(const QString& key) const { return picture(node(key)); }
    // The children of the node `key`; -1 when there is no such node.
    int childCount(const QString& key) const {
        const QModelIndex parent = node(key);
        return parent.isValid() ? model()->rowCount(parent) : -1;
    }
    // The nodes at the top: the servers.
    int rootCount() const { return model()->rowCount(); }
    // "text:picture" of each child, in tree order.
    QStringList children(const QString& key) const {
        QStringList result;
        const QModelIndex parent = node(key);
        for (int i = 0; parent.isValid() && i < model()->rowCount(parent); ++i) {
            const QModelIndex child = model()->index(i, 0, parent);
            result.append(child.data().toString() + u':' + picture(child));
        }
        return result;
    }
    bool select(const QString& key) const {
        const QModelIndex item = node(key);
        if (!item.isValid())
            return false;
        tree()->setCurrentIndex(item);
        return true;
    }
    // Enter on the selected node, as a double-click.
    bool activate(const QString& key) {
        if (!select(key))
            return false;
        QTest::keyClick(tree(), Qt::Key_Return);
        return waitIdle();
    }

    void setLocalFolder(const QString& folder) const {
        find<DirListBox>("Dir1")->setPath(folder, folder);
    }
    bool selectLocalFile(const QString& name) const {
        auto* files = find<FileListBox>("File1");
        QElapsedTimer clock;
        clock.start();
        // A file just written may not be in the list yet, so the selection is repeated for up to
        // five seconds.
        while (files->fileName() != name && clock.elapsed() < 5000) {
            files->selectFile(name);
            QTest::qWait(5);
        }
        return files->fileName() == name;
    }
};

} // namespace velmora::test
