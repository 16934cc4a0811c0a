// The last-modified text of any header value: the fixed start, the weekday (or the header's
// own first three characters) and the rest of the header unchanged.
#include "pagetools/LastModified.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using namespace velmora::pagetools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Header values arrive as bytes read as Latin-1.
    const QString header =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = lastModifiedText(header);
    if (lastModifiedText(std::nullopt) != QString())
        std::abort();
    if (header.isEmpty()) {
        if (!text.startsWith(QStringLiteral("Невозможно узнать")))
            std::abort();
        return 0;
    }
    const QString prefix = QStringLiteral("Дата последнего обновления страницы: ");
    if (!text.startsWith(prefix) || !text.endsWith(header.mid(3)))
        std::abort();
    const QString day = text.mid(prefix.size(), text.size() - prefix.size() - header.mid(3).size());
    const std::optional<QString> russian = russianWeekday(header.left(3));
    if (day != russian.value_or(header.left(3)))
        std::abort();
    return 0;
}
