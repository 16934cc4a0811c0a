#pragma once

#include <QDate>
#include <QString>

namespace velmora {

// The error log log.vlf: one dated line per recorded failure, appended, never read.

// "mm-dd-yyyy message" without the line end.
QString errorLogLine(const QDate& date, const QString& message);

// Appends one line for today. A log that cannot be written costs nothing else: one line on
// stderr says why.
void AppendErrorLog(const QString& message);

// The messages of a refused Back or Forward.
QString backFailureMessage(qint32 number, const QString& description);
QString forwardFailureMessage(qint32 number, const QString& description);

} // namespace velmora
