/*
 * Serves FTP calls from memory, so that code written against FtpService runs without a network or
 * a server. open() hands out a session, and the session's connect() hands out a connection. Both
 * log to and read from the one service, which therefore has to outlive them. A connection keeps no
 * error of its own: it reports failures to the session that made it, so the session has to outlive
 * the connection, and callers read the error there.
 */
#pragma once

#include "platform/FtpSession.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>

namespace velmora::test {

// An FTP service that answers from a table of directories and records every call, in order,
// as text ("open ...", "connect ...", "cd /pub", "list", "get name type", "put name type").
class FakeFtpService final : public FtpService {
public:
    // An entry is added before the outcome is known, so failed calls are logged too.
    QStringList calls;
    // Directory (absolute) -> its entries.
    QHash<QString, QList<FtpEntry>> directories;
    // Copied when a connection is made: changing it later moves only connections made afterwards.
    QString loginDirectory = QStringLiteral("/");
    // Set to make the next connect fail with this error and reply.
    quint32 connectError = 0;
    // A failed connect clears neither field, so connects go on failing until connectError is 0
    // again.
    QString connectReply;

    // Declared ahead for Connection's reference. The bodies below can already call fail(), because
    // bodies in nested classes are compiled once the outermost class is complete.
    class Internet;
    class Connection final : public FtpConnection {
    public:
        Connection(FakeFtpService& service, Internet& internet)
            : service_(service)
            , internet_(internet)
            , cwd_(service.loginDirectory) {}
        bool setCurrentDirectory(const QString& directory) override {
            service_.calls.append(QStringLiteral("cd ") + directory);
            // The path must equal a key exactly: "/pub/" does not find "/pub".
            if (!service_.directories.contains(directory))
                return internet_.fail(ftperror::ExtendedError,
                                      QStringLiteral("550 ") + directory +
                                          QStringLiteral(": No such file or directory"));
            // Reached only for a known directory, so after a failed change list() still shows the
            // old one.
            cwd_ = directory;
            return true;
        }
        bool list(FtpListing& listing) override {
            service_.calls.append(QStringLiteral("list ") + cwd_);
            listing.entries = service_.directories.value(cwd_);
            // An empty directory and one missing from the table end alike, in NoMoreFiles. The
            // empty reply leaves the last reply text standing.
            return listing.entries.isEmpty() ? internet_.fail(ftperror::NoMoreFiles, {}) : true;
        }
        bool get(const QString& remoteName, const QString& localPath, FtpTransferType type,
                 const FtpProgress&, const FtpDownload&) override {
            service_.calls.append(QStringLiteral("get %1 %2").arg(remoteName).arg(int(type)));
            for (const FtpEntry& e : service_.directories.value(cwd_))
                if (e.name == remoteName && e.attributes != ftpattribute::Directory) {
                    QFile f(localPath);
                    // Whatever the entry, the local file receives the six bytes "remote", hence
                    // the 6.
                    return f.open(QIODevice::WriteOnly) && f.write("remote") == 6;
                }
            return internet_.fail(ftperror::ExtendedError,
                                  QStringLiteral("550 ") + remoteName + QStringLiteral(": no"));
        }
        bool put(const QString& localPath, const QString& remoteName, FtpTransferType type,
                 const FtpProgress&) override {
            service_.calls.append(QStringLiteral("put %1 %2").arg(remoteName).arg(int(type)));
            if (!QFile::exists(localPath))
                return internet_.fail(ftperror::FileNotFound, {});
            // Only the name is kept, not the content: a later get() of it writes "remote" as well.
            service_.directories[cwd_].append({remoteName, ftpattribute::Normal});
            return true;
        }

    private:
        FakeFtpService& service_;
        Internet& internet_;
        QString cwd_;
    };

    class Internet final : public FtpInternet {
    public:
        explicit Internet(FakeFtpService& service)
            : service_(service) {}
        std::unique_ptr<FtpConnection> connect(const FtpLogin& login) override {
            service_.calls.append(
                QStringLiteral("connect %1 %2 %3")
                    .arg(login.server, login.user,
                         login.passive ? QStringLiteral("passive") : QStringLiteral("active")));
            if (service_.connectError != 0) {
                fail(service_.connectError, service_.connectReply);
                return nullptr;
            }
            return std::make_unique<Connection>(service_, *this);
        }
        quint32 lastError() const override { return error_; }
        QString lastResponse(quint32* number) const override {
            if (number != nullptr)
                *number = reply_.left(3).toUInt();
            return reply_;
        }
        // Nothing to interrupt: the calls here finish before they return. These three are not
        // logged.
        void stop() override {}
        void forgetStop() override {}
        void abort() override {}
        // Returns false so that a caller can record the error and fail in one expression.
        bool fail(quint32 error, const QString& reply) {
            error_ = error;
            if (!reply.isEmpty())
                reply_ = reply;
            return false;
        }

    private:
        FakeFtpService& service_;
        // Success does not reset it, so it has a meaning only right after a failure.
        quint32 error_ = 0;
        QString reply_;
    };

    // Succeeds for any proxy; error must point to a variable, as it is written unconditionally.
    std::unique_ptr<FtpInternet> open(const QString& proxy, quint32* error) override {
        calls.append(QStringLiteral("open ") + proxy);
        *error = 0;
        return std::make_unique<Internet>(*this);
    }
};

} // namespace velmora::test
