#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::test {

// A file of tests/data (pages, samples of files made by other programs).
QString dataPath(const QString& name);
// Its bytes; the test fails loudly (qFatal) when the file is missing.
QByteArray readData(const QString& name);

} // namespace velmora::test
