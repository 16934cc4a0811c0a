#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace velmora {

// Names one after another in one buffer, with where each ends: a list of a million names
// costs their characters and eight bytes each. Copies share the buffer until one changes.
class FtpNames {
public:
    void append(QStringView name) {
        chars_.append(name);
        ends_.append(chars_.size());
    }
    qsizetype size() const { return ends_.size(); }
    bool isEmpty() const { return ends_.isEmpty(); }
    QStringView at(qsizetype i) const {
        const qsizetype start = i == 0 ? 0 : ends_[i - 1];
        return QStringView(chars_).sliced(start, ends_[i] - start);
    }
    // The characters of every name together.
    qsizetype characters() const { return chars_.size(); }
    void reserve(qsizetype names, qsizetype characters) {
        ends_.reserve(names);
        chars_.reserve(characters);
    }
    void squeeze() {
        ends_.squeeze();
        chars_.squeeze();
    }
    void clear() {
        ends_ = QList<qsizetype>();
        chars_ = QString();
    }

private:
    QString chars_;
    QList<qsizetype> ends_;
};

} // namespace velmora
