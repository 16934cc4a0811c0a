#pragma once

#include "platform/Downloads.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <deque>

namespace velmora::downloads {

// The suffix of a file until its download is complete. The engine writes it under its own
// suffix after this one while the data flows, and gives it this one at the end.
inline const QString PartSuffix = QStringLiteral(".part");
inline const QString EngineSuffix = QStringLiteral(".download");

// The files a download of path keeps until it is complete.
QStringList partFilesOf(const QString& path);

// The bytes of UTF-8 a file name may have on Linux file systems.
inline constexpr qsizetype MaxFileNameBytes = 255;
// The highest N of "name (N).ext" that freeFilePath tries.
inline constexpr int MaxNameNumber = 9999;
// The bytes of a name that safeFileName makes: room for the longest " (N)", PartSuffix and
// EngineSuffix within MaxFileNameBytes, so that every copy of the name can be downloaded.
inline constexpr qsizetype MaxSafeNameBytes = MaxFileNameBytes - qsizetype(sizeof " (9999)" - 1) -
                                              qsizetype(sizeof ".part" - 1) -
                                              qsizetype(sizeof ".download" - 1);

// The name a server or a link gives, made safe for a file of the download folder: no "/"
// or "\", no control characters, no leading dots or spaces, no trailing dots or spaces, at
// most MaxSafeNameBytes of UTF-8, the extension kept when it is cut. An empty or unusable
// name becomes "download".
QString safeFileName(const QString& suggested);

// The name with " (number)" before its extension (the name itself for 0), its stem cut
// where the result with PartSuffix and EngineSuffix would pass MaxFileNameBytes.
QString numberedName(const QString& name, int number);

// The first of numberedName(name, 0), (name, 1), ... up to MaxNameNumber in the folder that
// neither exists (a dangling link counts), nor has its part files, nor is among taken (the
// targets of running downloads); empty when there is none.
QString freeFilePath(const QString& folder, const QString& name, const QSet<QString>& taken = {});

// Moves a finished download's ".part" file to its name, or to the next free name when a file
// of that name has appeared meanwhile; never over an existing file. The path the file now has,
// or empty with the reason in *error.
QString finishPartFile(const QString& partPath, const QString& wantedPath, QString* error);

// Sizes, rates and times as the downloads window shows them ("1,5 МБ", "200 КБ/с",
// "2 мин 05 с").
QString sizeText(qint64 bytes);
QString rateText(double bytesPerSecond);
QString timeLeftText(qint64 seconds);

// Why a download failed, in words for the user.
QString failureText(DownloadFailure failure);

// The rate of a running download over its last few seconds.
class RateMeter {
public:
    void add(qint64 msec, qint64 bytes);
    void clear() { samples_.clear(); }
    // Bytes per second; 0 until two samples a tenth of a second apart.
    double bytesPerSecond() const;

private:
    struct Sample {
        qint64 msec;
        qint64 bytes;
    };
    std::deque<Sample> samples_;
};

// A row of the downloads list as the list file keeps it.
enum class RecordState { Running, Paused, Completed, Cancelled, Failed, Interrupted };

struct DownloadRecord {
    QString path; // the file's name once complete
    QString address;
    qint64 received = 0;
    qint64 total = -1;
    RecordState state = RecordState::Running;
    QString failure; // the reason of a failed one
};

// The list file: a line per download, its fields separated by tabs and percent-encoded.
// Addresses are written without their sign-in passwords. Running and paused downloads read
// back as interrupted (the program ended while they ran). Lines that cannot be read are
// skipped.
QByteArray writeDownloadList(const QList<DownloadRecord>& records);
QList<DownloadRecord> readDownloadList(const QByteArray& bytes);

// Keeps pages from starting download after download: from the fourth download without a
// user gesture in a row, the user is asked, once for the page until its next navigation.
class FloodGuard {
public:
    enum class Decision { Allow, Ask, Refuse };

    static constexpr int FreeDownloads = 3;

    Decision onDownload(quintptr page, bool userGesture);
    void answered(quintptr page, bool allowed);
    void navigated(quintptr page);

private:
    struct PageState {
        int withoutGesture = 0;
        int answer = -1; // -1: not asked; 0: refused; 1: allowed
    };
    QHash<quintptr, PageState> pages_;
};

} // namespace velmora::downloads
