#include "history/JsonBookmarks.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <cctype>
#include <cstring>

namespace velmora::bookmarks {

namespace {

// Deeper nesting than this is refused: no browser writes it, and each level costs stack.
constexpr int MaxNesting = 200;

QString corrupt(qsizetype at) {
    return QStringLiteral("Файл закладок JSON испорчен (знак %1).").arg(at);
}

// Reads the bookmark files twice, as they are in memory, with no tree of their values: first
// the names of the folders (a folder's "name" follows its "children"), then the links, each
// handed on as soon as its object ends.
class Reader {
public:
    // Neither the bytes nor the sink is copied, so both must outlive the reader.
    Reader(QByteArrayView bytes, const Sink& take)
        : bytes_(bytes)
        , take_(take) {}

    // The first reading: checks the syntax, finds the roots and the folders' names.
    bool scan() {
        names_ = true;
        return readDocument();
    }

    // The second reading: the links.
    bool read() {
        // Numbering starts again from zero, so that each node gets the number under which scan()
        // stored its name.
        names_ = false;
        objects_ = 0;
        return readDocument();
    }

    // When the sink ends the reading, stopped is set and the error stays empty; that is how the
    // caller tells it from a malformed file.
    QString error;
    bool stopped = false;
    bool hasRoots = false;
    QSet<QString> rootNames;

private:
    bool readDocument() {
        at_ = 0;
        if (bytes_.startsWith("\xEF\xBB\xBF"))
            at_ = 3;
        skipSpace();
        if (!peek('{'))
            return fail();
        if (!readTop())
            return false;
        skipSpace();
        // Only white space may follow the outer object.
        if (at_ != bytes_.size())
            return fail();
        return true;
    }

    // The document: an object whose "roots" member holds the roots.
    bool readTop() {
        return readMembers([this](const QString& key) {
            // A "roots" member that is no object is read as an ordinary value and leaves hasRoots
            // false.
            if (key == u"roots" && peek('{')) {
                hasRoots = true;
                return readRoots();
            }
            return readValue(nullptr, 1);
        });
    }

    bool readRoots() {
        return readMembers([this](const QString& key) {
            if (names_)
                rootNames.insert(key);
            return readValue(nullptr, 2, true);
        });
    }

    // An object from its '{': `member(key)` reads each member's value.
    template <typename Member> bool readMembers(Member&& member) {
        // The caller has already seen the '{', so it is stepped over without a test.
        ++at_;
        skipSpace();
        if (peek('}')) {
            ++at_;
            return true;
        }
        for (;;) {
            QString key;
            // After a comma a key is required, so {"a":1,} fails here at the closing brace.
            if (!readKey(key) || !member(key))
                return false;
            // False means either the end of the object or a syntax error; only the error text
            // tells them apart, so every failure in nextMember() must set it.
            if (!nextMember())
                return error.isEmpty();
        }
    }

    // After a member: true when another follows; false at the object's end (or an error).
    bool nextMember() {
        skipSpace();
        if (peek(',')) {
            ++at_;
            skipSpace();
            return true;
        }
        if (peek('}')) {
            ++at_;
            return false;
        }
        fail();
        return false;
    }

    // Any value; `text` takes a string's text when given. `node`: an object there is a
    // bookmark node (a root, or an item of a folder's "children").
    bool readValue(QString* text, int depth, bool node = false, qsizetype limit = MaxTitleBytes) {
        if (depth > MaxNesting) {
            error = QStringLiteral("Файл закладок вложен слишком глубоко, чтобы его читать.");
            return false;
        }
        skipSpace();
        if (at_ >= bytes_.size())
            return fail();
        switch (bytes_[at_]) {
        case '{':
            return node ? readNode(depth) : skipObject(depth);
        case '[':
            return readArray(depth, false);
        case '"': {
            QString ignored;
            return readString(text != nullptr ? *text : ignored, text != nullptr ? limit : 0);
        }
        default:
            return readScalar();
        }
    }

    bool skipObject(int depth) {
        // An object outside the bookmark tree takes no number, and its members are read only for
        // their syntax.
        return readMembers([this, depth](const QString&) { return readValue(nullptr, depth + 1); });
    }

    // An array; `nodes`: its objects are bookmark nodes (a folder's "children").
    bool readArray(int depth, bool nodes) {
        ++at_;
        skipSpace();
        if (peek(']')) {
            ++at_;
            return true;
        }
        for (;;) {
            // After a comma this requires a value, so [1,] fails at the bracket.
            if (!readValue(nullptr, depth + 1, nodes) || stopped)
                return false;
            skipSpace();
            if (peek(',')) {
                ++at_;
                continue;
            }
            if (peek(']')) {
                ++at_;
                return true;
            }
            return fail();
        }
    }

    // A bookmark node: a folder ("children"), a link ("type": "url") or anything else.
    bool readNode(int depth) {
        const qint64 index = objects_++;
        QString type, name, url;
        const bool read = readMembers([&](const QString& key) {
            if (key == u"children" && peek('[')) {
                if (!names_)
                    path_.append(folderNames_.value(index));
                const bool children = readArray(depth + 1, true);
                if (!names_)
                    path_.removeLast();
                if (children && names_)
                    folderNames_.insert(index, QString());
                return children;
            }
            if (key == u"type")
                return readValue(&type, depth + 1);
            if (key == u"name")
                return readValue(&name, depth + 1);
            if (key == u"url") {
                const bool whole = readValue(&url, depth + 1, false, MaxAddressBytes);
                if (cut_)
                    url.clear();
                return whole;
            }
            return readValue(nullptr, depth + 1);
        });
        if (!read)
            return false;
        if (names_) {
            if (const auto folder = folderNames_.find(index); folder != folderNames_.end())
                *folder = name;
            return true;
        }
        if (type == u"url") {
            QStringList folders;
            for (const QString& folder : std::as_const(path_))
                if (!folder.isEmpty())
                    folders.append(folder);
            if (!take_(Bookmark{folders, name, url})) {
                stopped = true;
                return false;
            }
        }
        return true;
    }

    bool readKey(QString& key) {
        if (!peek('"') || !readString(key, MaxTitleBytes))
            return fail();
        skipSpace();
        if (!peek(':'))
            return fail();
        ++at_;
        skipSpace();
        return true;
    }

    // A string from its '"'; of its text, `text` keeps the first `limit` bytes of the file,
    // cut where a character begins, and cut_ tells whether there was more.
    bool readString(QString& text, qsizetype limit) {
        ++at_;
        text.clear();
        cut_ = false;
        qsizetype kept = 0; // bytes of the file the text holds
        qsizetype run = at_;
        const auto flush = [&] {
            qsizetype size = at_ - run;
            if (size > limit - kept) {
                cut_ = true;
                size = limit - kept;
                while (size > 0 && (uchar(bytes_[run + size]) & 0xC0) == 0x80)
                    --size;
            }
            if (size > 0)
                text.append(QString(utf8_.decode(bytes_.sliced(run, size))));
            kept += size;
        };
        // An escape is a character of the text as well.
        const auto append = [&](QChar c) {
            if (kept >= limit) {
                cut_ = true;
                return;
            }
            text.append(c);
            ++kept;
        };
        while (at_ < bytes_.size()) {
            const char c = bytes_[at_];
            if (c == '"') {
                flush();
                ++at_;
                return true;
            }
            if (uchar(c) < 0x20)
                return fail();
            if (c != '\\') {
                ++at_;
                continue;
            }
            flush();
            if (++at_ >= bytes_.size())
                return fail();
            const char escaped = bytes_[at_++];
            switch (escaped) {
            case '"':
            case '\\':
            case '/':
                append(QLatin1Char(escaped));
                break;
            case 'b':
                append(u'\b');
                break;
            case 'f':
                append(u'\f');
                break;
            case 'n':
                append(u'\n');
                break;
            case 'r':
                append(u'\r');
                break;
            case 't':
                append(u'\t');
                break;
            case 'u': {
                char16_t unit = 0;
                if (!readHex(unit))
                    return fail();
                append(QChar(unit));
                break;
            }
            default:
                return fail();
            }
            run = at_;
        }
        return fail();
    }

    // The caller passes unit as 0. The digits 0416 take it through 0, 4, 65 and 1046, which is
    // U+0416.
    bool readHex(char16_t& unit) {
        if (bytes_.size() - at_ < 4)
            return false;
        for (int i = 0; i < 4; ++i) {
            const char c = bytes_[at_++];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return false;
            unit = char16_t(unit * 16 + digit);
        }
        return true;
    }

    // A number, true, false or null.
    bool readScalar() {
        for (const char* literal : {"true", "false", "null"}) {
            // Only the beginning is compared; "truex" passes here and then fails at the x, where a
            // comma or a closing bracket is expected.
            if (bytes_.sliced(at_).startsWith(literal)) {
                at_ += qsizetype(std::strlen(literal));
                return true;
            }
        }
        // Numbers are stepped over and not converted, so any run of these characters is accepted.
        // An empty run means that no value begins here.
        const qsizetype start = at_;
        while (at_ < bytes_.size() &&
               (std::isdigit(uchar(bytes_[at_])) || bytes_[at_] == '-' || bytes_[at_] == '+' ||
                bytes_[at_] == '.' || bytes_[at_] == 'e' || bytes_[at_] == 'E'))
            ++at_;
        return at_ > start || fail();
    }

    void skipSpace() {
        while (at_ < bytes_.size() && (bytes_[at_] == ' ' || bytes_[at_] == '\t' ||
                                       bytes_[at_] == '\n' || bytes_[at_] == '\r'))
            ++at_;
    }

    bool peek(char c) const { return at_ < bytes_.size() && bytes_[at_] == c; }

    // Keeps the first error, since callers may call this again while the recursion unwinds. The
    // constant false lets it stand in a return statement.
    bool fail() {
        if (error.isEmpty())
            error = corrupt(at_);
        return false;
    }

    QByteArrayView bytes_;
    const Sink& take_;
    // Each piece of a string on its own, a U+FEFF at its start kept as a character.
    QStringDecoder utf8_{QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    qsizetype at_ = 0;
    bool cut_ = false; // the last string read was longer than its limit
    bool names_ = true;
    qint64 objects_ = 0; // bookmark nodes met so far: a node's number in both readings
    // Filled in the first pass and looked up in the second, by node number.
    QHash<qint64, QString> folderNames_;
    // The folders around the current position in the second pass, outermost first; readNode() adds
    // and removes a name around each "children" array.
    QStringList path_;
};

// Either name is enough for Falkon; a file with neither counts as Chromium.
JsonKind kindOf(const QSet<QString>& roots) {
    return roots.contains(u"bookmark_menu"_qs) || roots.contains(u"unsorted"_qs)
               ? JsonKind::Falkon
               : JsonKind::Chromium;
}

ReadResult read(QByteArrayView bytes, const Sink& take, JsonKind* kind) {
    ReadResult result;
    Reader reader(bytes, take);
    if (!reader.scan()) {
        result.error = reader.error;
        return result;
    }
    if (!reader.hasRoots) {
        result.error = QStringLiteral("В файле JSON нет закладок браузера (объекта «roots»).");
        return result;
    }
    if (kind != nullptr)
        *kind = kindOf(reader.rootNames);
    if (!reader.read()) {
        result.error = reader.error;
        result.stopped = reader.stopped;
    }
    return result;
}

} // namespace

ReadResult readJson(QByteArrayView bytes, const Sink& take, JsonKind* kind) {
    return read(bytes, take, kind);
}

ReadResult readChromium(QByteArrayView bytes, const Sink& take) {
    return read(bytes, take, nullptr);
}

ReadResult readFalkon(QByteArrayView bytes, const Sink& take) {
    return read(bytes, take, nullptr);
}

} // namespace velmora::bookmarks
