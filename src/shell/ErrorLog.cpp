/*
 * Appends dated messages to the log file in the application's folder and builds the texts for
 * failed back and forward navigation. If the log cannot be written, the error goes to stderr and
 * the caller is not told.
 */
#include "shell/ErrorLog.h"

#include "app/Services.h"
#include "app/TextFile.h"

#include <cstdio>

namespace velmora {

// Month comes before day, both padded to two digits.
QString errorLogLine(const QDate& date, const QString& message) {
    return date.toString(QStringLiteral("MM-dd-yyyy")) + u' ' + message;
}

void AppendErrorLog(const QString& message) {
    const Services& s = services();
    const QString path = s.appFile(QStringLiteral("log.vlf"));
    QString error;
    // The error names the file.
    if (!textfile::appendLine(path, errorLogLine(s.today(), message), &error))
        std::fprintf(stderr, "velmora: cannot write the error log: %s\n", qUtf8Printable(error));
}

// Number 5 with description "x" ends in "error:number:5<desc:x".
QString backFailureMessage(qint32 number, const QString& description) {
    return QStringLiteral("form:main:browser:command:button:back:error:number:") +
           QString::number(number) + QStringLiteral("<desc:") + description;
}

QString forwardFailureMessage(qint32 number, const QString& description) {
    return QStringLiteral("form:main:browser:command:button:forward:error:number:") +
           QString::number(number) + QStringLiteral("<desc:") + description;
}

} // namespace velmora
