#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The favorites as plain text: the entry count, CR LF, then every entry followed by "|".
// An entry is a name, " - " and an address.
namespace velmora::favorites {

inline const QString NameSeparator = QStringLiteral(" - ");

// An entry as it may be stored: each "|" becomes "¦" and each line break a space, since
// either would split the entry when the list is read back.
QString mendEntry(QStringView entry);

// The plain text of a list: "2", CR LF, "A|B|" for the entries A and B.
QString buildText(const QStringList& entries);

struct ParsedText {
    QStringList entries;
    QString error; // empty when the text was read
};

// The entries of a plain text: the pieces between the bars, as many as the count in the first
// line says or as there are pieces. A line break after the last bar (the paragraph end that a
// rich-text reader adds) is not part of the entries.
ParsedText parseText(QStringView text);

// The address of an entry: what follows its last " - " (the whole entry when it has none).
QString addressOf(const QString& entry);

// What the answer to the delete prompt asks for, with `count` entries in the list.
struct DeleteChoice {
    enum class Kind {
        Nothing,     // cancelled, empty, or 0
        WrongNumber, // not a whole number from 0 up, or beyond the list
        Remove,
    };
    Kind kind = Kind::Nothing;
    qsizetype index = -1; // for Remove: the position in the list, counted from 0
};
DeleteChoice deleteChoice(const QString& answer, qsizetype count);

} // namespace velmora::favorites
