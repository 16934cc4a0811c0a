/*
 * Shows an FrmFTP and lets a test press its controls and read its tree. The constructor both
 * registers the windows and opens the form, so services the form uses have to be set before a
 * driver is made. Clicks and key presses are followed by waitIdle(), which runs the event loop
 * until the window is no longer busy. Tree nodes are found by their full text, such as the
 * server's address plus "/pub", and their state is read from the picture name.
 */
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
#include <QTreeWidget>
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
    QTreeWidget* tree() const { return find<QTreeWidget>("TreeView1"); }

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

    // Searches all levels for the exact text; of several matches the first is taken.
    QTreeWidgetItem* node(const QString& key) const {
        const QList<QTreeWidgetItem*> found =
            tree()->findItems(key, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QString picture(const QTreeWidgetItem* item) {
        return item->data(0, Qt::UserRole).toString();
    }
    // "text:picture" of each child, in tree order.
    QStringList children(const QString& key) const {
        // An unknown key gives an empty list, just like a node without children.
        QStringList result;
        const QTreeWidgetItem* parent = node(key);
        for (int i = 0; parent != nullptr && i < parent->childCount(); ++i)
            result.append(parent->child(i)->text(0) + u':' + picture(parent->child(i)));
        return result;
    }
    bool select(const QString& key) const {
        QTreeWidgetItem* item = node(key);
        if (item == nullptr)
            return false;
        tree()->setCurrentItem(item);
        return true;
    }
    // Enter on the selected node, as a double-click.
    bool activate(const QString& key) {
        if (!select(key))
            return false;
        // The key acts on the current item, hence the selection before it.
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
