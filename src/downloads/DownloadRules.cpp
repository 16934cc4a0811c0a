/*
 * Holds the rules of downloading that need no window: file names, display texts, transfer rates,
 * the format of the list file and the limit on downloads a page starts by itself. A suggested name
 * is cleaned by safeFileName, freeFilePath then tries numbered forms of it, and finishPartFile
 * gives the finished file its name, asking freeFilePath again if that name was taken meanwhile.
 * writeDownloadList and readDownloadList have to agree on the state words and the order of fields.
 * Only RateMeter and FloodGuard keep state between calls.
 */
#include "downloads/DownloadRules.h"

#include "app/PasswordHiding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <algorithm>
#include <cmath>

namespace velmora::downloads {

namespace {

// The longest start of text whose UTF-8 takes at most bytes, never cutting a surrogate pair.
QString cutToBytes(const QString& text, qsizetype bytes) {
    // A limit of zero or less gives an empty string, because the first character already passes
    // it.
    QString result;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const qsizetype size = text.mid(i, length).toUtf8().size();
        if (used + size > bytes)
            break;
        result += text.mid(i, length);
        used += size;
        i += length - 1;
    }
    return result;
}

// The name split before its extension; ".tar.gz" and the like count as one extension.
std::pair<QString, QString> splitExtension(const QString& name) {
    qsizetype dot = name.lastIndexOf(u'.');
    // A name without a dot, or with its only dot in front, is all stem. The check also keeps dot -
    // 1 below from going negative, which lastIndexOf would count from the end of the name.
    if (dot <= 0)
        return {name, QString()};
    const qsizetype tar = name.lastIndexOf(u'.', dot - 1);
    // For "a.tar.gz" dot is 5 and tar is 1; the four characters from 1 are ".tar", so the split
    // moves to 1 and gives "a" and ".tar.gz".
    if (tar > 0 && name.mid(tar, dot - tar).compare(u".tar", Qt::CaseInsensitive) == 0)
        dot = tar;
    // A long tail after the last dot is part of the name, not an extension.
    if (name.size() - dot > 16)
        return {name, QString()};
    return {name.left(dot), name.mid(dot)};
}

const QString Separator = QStringLiteral("\t");

// These words are part of the list file's format. Changing one makes rows written earlier
// unreadable, and readDownloadList drops them.
const char* stateName(RecordState state) {
    switch (state) {
    case RecordState::Running:
        return "running";
    case RecordState::Paused:
        return "paused";
    case RecordState::Completed:
        return "complete";
    case RecordState::Cancelled:
        return "cancelled";
    case RecordState::Failed:
        return "failed";
    case RecordState::Interrupted:
        return "interrupted";
    }
    return "failed";
}

// Looks the word up through stateName, so both directions share one table. A new state has to be
// added to this list too, or its rows are written but not read back.
std::optional<RecordState> stateNamed(const QByteArray& name) {
    for (RecordState state :
         {RecordState::Running, RecordState::Paused, RecordState::Completed, RecordState::Cancelled,
          RecordState::Failed, RecordState::Interrupted})
        if (name == stateName(state))
            return state;
    return std::nullopt;
}

// Percent-encoding turns a tab or a line break inside a field into %09 or %0A, so a field cannot
// split its line.
QByteArray encoded(const QString& field) {
    return QUrl::toPercentEncoding(field);
}

QString decoded(const QByteArray& field) {
    return QUrl::fromPercentEncoding(field);
}

} // namespace

// Slashes become '_' instead of vanishing, and leading dots are stripped after that: "../../etc"
// turns into ".._.._etc" and then "_.._etc".
QString safeFileName(const QString& suggested) {
    QString name;
    name.reserve(suggested.size());
    for (const QChar c : suggested) {
        if (c == u'/' || c == u'\\')
            name += u'_';
        else if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c.category() != QChar::Other_Control)
            name += c;
    }
    qsizetype start = 0;
    while (start < name.size() && (name[start] == u'.' || name[start].isSpace()))
        ++start;
    name = name.mid(start);
    while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace()))
        name.chop(1);
    if (name.isEmpty())
        return QStringLiteral("download");
    // The limit works out to 255 - 7 - 5 - 9 = 234 bytes. A name of 300 letters 'a' with ".pdf"
    // keeps 230 of them. An extension has at most 16 UTF-16 units, at most 48 bytes, so there is
    // always room left for a stem.
    if (name.toUtf8().size() > MaxSafeNameBytes) {
        const auto [stem, extension] = splitExtension(name);
        const qsizetype extensionBytes = extension.toUtf8().size();
        name = cutToBytes(stem, MaxSafeNameBytes - extensionBytes) + extension;
    }
    return name;
}

// The number and the extension are set aside first and only the stem is cut, so copies of a long
// name stay distinct: "a.tar.gz" with 2 gives "a (2).tar.gz".
QString numberedName(const QString& name, int number) {
    const auto [stem, extension] = splitExtension(name);
    const QString tail =
        number == 0 ? extension : QStringLiteral(" (%1)%2").arg(number).arg(extension);
    const qsizetype room =
        MaxFileNameBytes - (PartSuffix + EngineSuffix).toUtf8().size() - tail.toUtf8().size();
    return cutToBytes(stem, room) + tail;
}

QStringList partFilesOf(const QString& path) {
    return {path + PartSuffix, path + PartSuffix + EngineSuffix};
}

// The name found is not reserved on disk. Callers pass the targets of their unfinished downloads
// in taken, compared as text, and finishPartFile copes with a file that appears later.
QString freeFilePath(const QString& folder, const QString& name, const QSet<QString>& taken) {
    const QDir dir(folder);
    // A dangling link counts as a file too: the engine would write through it.
    const auto occupied = [](const QString& path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    for (int number = 0; number <= MaxNameNumber; ++number) {
        const QString path = dir.filePath(numberedName(name, number));
        if (taken.contains(path) || occupied(path) ||
            std::ranges::any_of(partFilesOf(path), occupied))
            continue;
        return path;
    }
    return QString();
}

QString finishPartFile(const QString& partPath, const QString& wantedPath, QString* error) {
    const QFileInfo wanted(wantedPath);
    QString target = wantedPath;
    // QFile::rename never replaces a file; when one has appeared under the name, the next
    // free one is taken.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QFile part(partPath);
        if (part.rename(target))
            return target;
        // A rename that fails although the target does not exist has some other cause, which
        // another name would not cure, so its error is reported at once.
        if (!QFileInfo::exists(target)) {
            if (error)
                *error = part.errorString();
            return QString();
        }
        target = freeFilePath(wanted.absolutePath(), wanted.fileName());
        if (target.isEmpty())
            break;
    }
    if (error)
        *error = QStringLiteral("не удалось подобрать свободное имя");
    return QString();
}

// Values below 10 get one decimal and larger ones none: 1536 bytes give 1.5 and "1,5 КБ". The
// fixed Russian locale keeps the decimal comma whatever the system's language is.
QString sizeText(qint64 bytes) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    if (bytes < 1024)
        return QStringLiteral("%1 Б").arg(bytes);
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    double value = double(bytes);
    // Starts at -1 because the first division leads to units[0]. At least 1024 bytes are left at
    // this point, so the loop runs at least once and the index is valid.
    int unit = -1;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return russian.toString(value, 'f', value < 10 ? 1 : 0) + u' ' + QString::fromUtf8(units[unit]);
}

QString rateText(double bytesPerSecond) {
    return sizeText(qint64(std::llround(bytesPerSecond))) + QStringLiteral("/с");
}

QString timeLeftText(qint64 seconds) {
    if (seconds < 60)
        return QStringLiteral("%1 с").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 мин %2 с")
            .arg(seconds / 60)
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // From an hour on the seconds are dropped: 3725 gives "1 ч 02 мин".
    return QStringLiteral("%1 ч %2 мин")
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString failureText(DownloadFailure failure) {
    switch (failure) {
    case DownloadFailure::None:
        return QString();
    case DownloadFailure::NoSpace:
        return QStringLiteral("Нет свободного места на устройстве");
    case DownloadFailure::AccessDenied:
        return QStringLiteral("Нет доступа на запись в папку");
    case DownloadFailure::NameTooLong:
        return QStringLiteral("Слишком длинное имя файла");
    case DownloadFailure::TooLarge:
        return QStringLiteral("Файл слишком велик для этого диска");
    case DownloadFailure::Blocked:
        return QStringLiteral("Файл заблокирован проверкой безопасности");
    case DownloadFailure::FileFailed:
        return QStringLiteral("Не удалось записать файл");
    case DownloadFailure::ServerGone:
        return QStringLiteral("Сервер прервал передачу");
    case DownloadFailure::Network:
        return QStringLiteral("Ошибка сети");
    case DownloadFailure::Server:
        return QStringLiteral("Сервер не отдал файл");
    case DownloadFailure::Cancelled:
        return QStringLiteral("Отменено");
    case DownloadFailure::Shutdown:
        return QStringLiteral("Прервано: программа завершилась");
    case DownloadFailure::NotStarted:
        return QStringLiteral("Загрузка не началась: сервер не отдал файл за %1 с")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(FetchStartLimit).count());
    case DownloadFailure::Other:
        break;
    }
    return QStringLiteral("Загрузка прервана");
}

void RateMeter::add(qint64 msec, qint64 bytes) {
    // Samples have to come in order of time. The front goes only while the second sample is itself
    // at least three seconds older than the newest: with samples at 0, 1000, 2000, 3000 and 4000
    // ms, the one at 0 goes and the one at 1000 stays.
    samples_.push_back({msec, bytes});
    // A window of three seconds.
    while (samples_.size() > 2 && samples_.back().msec - samples_[1].msec >= 3000)
        samples_.pop_front();
}

double RateMeter::bytesPerSecond() const {
    if (samples_.size() < 2)
        return 0;
    const qint64 span = samples_.back().msec - samples_.front().msec;
    // Too short a span would give a wild rate, or a division by zero when both samples have the
    // same time.
    if (span < 100)
        return 0;
    return double(samples_.back().bytes - samples_.front().bytes) * 1000.0 / double(span);
}

QByteArray writeDownloadList(const QList<DownloadRecord>& records) {
    QByteArray bytes;
    for (const DownloadRecord& record : records) {
        // readDownloadList takes the fields by position, so their order is fixed and a new field
        // can only go at the end.
        bytes += stateName(record.state);
        bytes += '\t' + QByteArray::number(record.received);
        bytes += '\t' + QByteArray::number(record.total);
        bytes += '\t' + encoded(record.path);
        bytes += '\t' + encoded(hideSignInPasswords(record.address));
        bytes += '\t' + encoded(record.failure);
        bytes += "\n";
    }
    return bytes;
}

QList<DownloadRecord> readDownloadList(const QByteArray& bytes) {
    QList<DownloadRecord> records;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> fields = line.split('\t');
        // The failure text is optional, so five fields are enough. The empty piece after the last
        // line break has a single field and is skipped here as well.
        if (fields.size() < 5)
            continue;
        const auto state = stateNamed(fields[0]);
        bool receivedOk = false;
        bool totalOk = false;
        DownloadRecord record;
        record.received = fields[1].toLongLong(&receivedOk);
        record.total = fields[2].toLongLong(&totalOk);
        record.path = decoded(fields[3]);
        record.address = decoded(fields[4]);
        if (fields.size() > 5)
            record.failure = decoded(fields[5]);
        if (!state || !receivedOk || !totalOk || record.path.isEmpty())
            continue;
        record.state = *state == RecordState::Running || *state == RecordState::Paused
                           ? RecordState::Interrupted
                           : *state;
        records.append(record);
    }
    return records;
}

// The fourth download without a gesture is the first to reach the stored answer. A gesture resets
// the count but not the answer, so a refused page gets three more free downloads after a click and
// is then refused without a new question. While answered has not been called, the result stays
// Ask.
FloodGuard::Decision FloodGuard::onDownload(quintptr page, bool userGesture) {
    PageState& state = pages_[page];
    if (userGesture) {
        state.withoutGesture = 0;
        return Decision::Allow;
    }
    if (++state.withoutGesture <= FreeDownloads)
        return Decision::Allow;
    switch (state.answer) {
    case 0:
        return Decision::Refuse;
    case 1:
        return Decision::Allow;
    default:
        return Decision::Ask;
    }
}

void FloodGuard::answered(quintptr page, bool allowed) {
    pages_[page].answer = allowed ? 1 : 0;
}

void FloodGuard::navigated(quintptr page) {
    // Removing the entry forgets both the count and the answer, so the next page starts afresh.
    pages_.remove(page);
}

} // namespace velmora::downloads
