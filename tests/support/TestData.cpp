#include "support/TestData.h"

#include <QDir>
#include <QFile>

namespace velmora::test {

QString dataPath(const QString& name) {
    // CTest names the folder; a test started by hand finds it beside the sources.
    QString folder = qEnvironmentVariable("VELMORA_TEST_DATA");
    if (folder.isEmpty())
        folder = QStringLiteral(VELMORA_SOURCE_TESTS_DATA);
    return QDir(folder).filePath(name);
}

QByteArray readData(const QString& name) {
    QFile file(dataPath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("test data %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
    return file.readAll();
}

} // namespace velmora::test
