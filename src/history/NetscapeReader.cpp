/*
 * Reads bookmarks kept as HTML lists and hands each link to a sink, chunk by chunk, with no tree
 * of the document. The encoding is chosen from a peek at the start; each decoded chunk then goes
 * to Parser, which holds an unfinished tag until the rest arrives. Tags drive its state: an H3
 * gives a heading, the next DL turns it into a folder, and an A opens a link that is handed on
 * when a later tag or the end of the file closes it. The sink or the progress callback can end the
 * reading early.
 */
#include "history/NetscapeReader.h"

#include "history/HtmlText.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringDecoder>
#include <cctype>

namespace velmora::bookmarks {

namespace {

// A tag longer than this (an icon as a data: address is the longest in real files) is not
// one: it is dropped.
constexpr qsizetype MaxTag = 4 << 20;
// The text of a title or folder name beyond this is dropped.
constexpr qsizetype MaxTitle = 1 << 16;
// Bytes per read. A tag may span many chunks: MaxTag equals 16 of them when every character is one
// byte.
constexpr qint64 ChunkSize = 256 << 10;

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

// Stops at the first character that cannot be in a name, so !DOCTYPE or a comment gives an empty
// name and matches nothing in onTag, which strips the slash of a closing tag beforehand.
QStringView tagName(QStringView tag) {
    qsizetype end = 0;
    while (end < tag.size() && isNameChar(tag[end]))
        ++end;
    return tag.first(end);
}

bool isSpace(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The value of an attribute of a tag (the text after its name), entities decoded; empty when
// the tag has none.
QString attribute(QStringView tag, QStringView wanted) {
    qsizetype i = tagName(tag).size();
    const qsizetype n = tag.size();
    while (i < n) {
        while (i < n && (isSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        const qsizetype nameStart = i;
        while (i < n && !isSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'/')
            ++i;
        const QStringView name = tag.sliced(nameStart, i - nameStart);
        while (i < n && isSpace(tag[i]))
            ++i;
        QStringView value;
        if (i < n && tag[i] == u'=') {
            ++i;
            while (i < n && isSpace(tag[i]))
                ++i;
            if (i < n && (tag[i] == u'"' || tag[i] == u'\'')) {
                const QChar quote = tag[i++];
                const qsizetype end = tag.indexOf(quote, i);
                // A quote that is never closed lets the value run to the end of the tag.
                const qsizetype stop = end < 0 ? n : end;
                value = tag.sliced(i, stop - i);
                i = end < 0 ? n : end + 1;
            } else {
                // An unquoted value ends only at white space: href=a/b keeps its slash, although a
                // slash ends an attribute's name.
                const qsizetype start = i;
                while (i < n && !isSpace(tag[i]))
                    ++i;
                value = tag.sliced(start, i - start);
            }
        } else if (name.isEmpty()) {
            ++i; // a stray character
        }
        // The first attribute of the wanted name decides; a later duplicate is not looked at.
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return html::decodeEntities(value);
    }
    return {};
}

// Keeps its state from one feed to the next, so the pieces must come in file order, and the final
// one must be marked as last or a link still open is lost.
class Parser {
public:
    explicit Parser(const Sink& take)
        : take_(take) {}

    // Takes the next piece of the file; `last` when nothing follows it.
    void feed(QStringView text, bool last) {
        buffer_.append(text);
        qsizetype at = 0;
        while (!stopped_ && at < buffer_.size()) {
            if (dropping_) {
                // The rest of a tag that was too long.
                const qsizetype end = buffer_.indexOf(u'>', at);
                if (end < 0) {
                    at = buffer_.size();
                    break;
                }
                dropping_ = false;
                at = end + 1;
                continue;
            }
            const qsizetype open = buffer_.indexOf(u'<', at);
            if (open < 0) {
                // With no '<' left the rest is text and can go at once, as captured_ joins the
                // pieces.
                onText(QStringView(buffer_).sliced(at));
                at = buffer_.size();
                break;
            }
            onText(QStringView(buffer_).sliced(at, open - at));
            const qsizetype close = buffer_.indexOf(u'>', open + 1);
            if (close < 0) {
                if (last) {
                    at = buffer_.size(); // a file cut inside a tag
                } else if (buffer_.size() - open > MaxTag) {
                    // From here on everything up to the next '>' is thrown away, so a '<' that is
                    // never closed cannot make the buffer grow without end.
                    dropping_ = true;
                    at = buffer_.size();
                } else {
                    // The tag goes on in the next chunk, so the buffer is kept from its '<'. The
                    // text before it has been handed on already and must go, or it would be
                    // captured twice.
                    at = open;
                }
                break;
            }
            onTag(QStringView(buffer_).sliced(open + 1, close - open - 1));
            at = close + 1;
        }
        buffer_.remove(0, at);
        // A link without a closing tag is still delivered at the end of the file, but not once the
        // sink has refused one.
        if (last && !stopped_)
            endLink();
    }

    bool stopped() const { return stopped_; }

private:
    enum class Capture { None, Link, Heading };

    // Gathers raw text while a link or heading is open; entities are decoded only when it ends, so
    // one split between two chunks is whole by then. With 65,530 characters held and 10 more
    // arriving, 6 are kept.
    void onText(QStringView text) {
        if (capture_ == Capture::None || text.isEmpty())
            return;
        if (captured_.size() < MaxTitle)
            captured_.append(text.first(std::min(text.size(), MaxTitle - captured_.size())));
    }

    // Ends what is open before acting on a structural tag, so a missing closing tag does no harm
    // to the next item. Other tags, such as B inside a title, leave the capture running.
    void onTag(QStringView tag) {
        const bool closing = tag.startsWith(u'/');
        const QStringView name = tagName(closing ? tag.sliced(1) : tag);
        const auto is = [&](QStringView wanted) {
            return name.compare(wanted, Qt::CaseInsensitive) == 0;
        };
        if (is(u"a")) {
            endLink();
            if (!closing) {
                // Set after endLink, which moves the previous link's address out of the same
                // field.
                address_ = attribute(tag, u"href");
                startCapture(Capture::Link);
            }
        } else if (is(u"h3")) {
            endLink();
            if (!closing)
                startCapture(Capture::Heading);
            else
                endHeading();
        } else if (is(u"dl")) {
            endLink();
            // A heading left open must be finished here, before enterList uses it as the folder's
            // name.
            endHeading();
            if (!closing)
                enterList();
            else
                leaveList();
        } else if (is(u"dt") || is(u"dd") || is(u"hr")) {
            endLink();
            endHeading();
        }
    }

    void startCapture(Capture capture) {
        capture_ = capture;
        captured_.clear();
    }

    // Does nothing unless a link is open, so callers need not check. A link without an href is
    // handed on too, with an empty address.
    void endLink() {
        if (capture_ != Capture::Link)
            return;
        capture_ = Capture::None;
        Bookmark bookmark;
        for (const QString& folder : folders_)
            if (!folder.isEmpty())
                bookmark.folders.append(folder);
        bookmark.title = html::plainText(captured_);
        bookmark.address = std::move(address_);
        captured_.clear();
        if (!take_(bookmark))
            stopped_ = true;
    }

    void endHeading() {
        if (capture_ != Capture::Heading)
            return;
        capture_ = Capture::None;
        heading_ = html::plainText(captured_);
        hasHeading_ = true;
        captured_.clear();
    }

    // Every DL gets an entry, an empty one when no heading came before it, so that each closing
    // tag has something to remove; endLink leaves the empty ones out. Beyond MaxFolderDepth lists
    // are only counted, and their links get the folders kept so far.
    void enterList() {
        if (folders_.size() < MaxFolderDepth)
            folders_.append(hasHeading_ ? heading_ : QString());
        else
            ++deeper_;
        // A heading names one list only; a second DL after it gets an empty entry.
        hasHeading_ = false;
        heading_.clear();
    }

    // Undoes enterList in reverse: with deeper_ at 2, two closing tags bring it to 0 and the third
    // removes a folder. A closing tag with no open list is ignored, and an unused heading does not
    // pass to the outer level.
    void leaveList() {
        hasHeading_ = false;
        if (deeper_ > 0)
            --deeper_;
        else if (!folders_.isEmpty())
            folders_.removeLast();
    }

    // Held by reference: the sink must outlive the parser.
    const Sink& take_;
    QString buffer_;
    bool dropping_ = false;
    bool stopped_ = false;
    Capture capture_ = Capture::None;
    QString captured_;
    QString address_;
    QString heading_;
    bool hasHeading_ = false;
    QStringList folders_; // one per open list: its heading, or empty
    qint64 deeper_ = 0;   // open lists beyond the deepest kept
};

// The file's own encoding: a byte order mark, else the charset of a <META> tag in its start
// (Netscape and Internet Explorer wrote files in the system's code page and said so there),
// else UTF-8, as the browsers write it today.
QStringDecoder decoderFor(QByteArrayView start) {
    if (start.startsWith("\xEF\xBB\xBF"))
        return QStringDecoder(QStringDecoder::Utf8);
    if (start.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE);
    if (start.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE);
    // Lowered once, so that tags and charset names are found in either case.
    const QByteArray lower = start.toByteArray().toLower();
    for (qsizetype meta = lower.indexOf("<meta"); meta >= 0;
         meta = lower.indexOf("<meta", meta + 5)) {
        const qsizetype end = lower.indexOf('>', meta);
        const QByteArrayView tag =
            QByteArrayView(lower).sliced(meta, (end < 0 ? lower.size() : end) - meta);
        qsizetype at = tag.indexOf("charset");
        if (at < 0)
            continue;
        // Steps over "charset" (7 characters), then the equals sign and quotes:
        // content="text/html; charset=windows-1251" gives windows-1251, ending at the closing
        // quote.
        at += 7;
        while (at < tag.size() &&
               (tag[at] == ' ' || tag[at] == '=' || tag[at] == '"' || tag[at] == '\''))
            ++at;
        qsizetype stop = at;
        while (stop < tag.size() && (std::isalnum(uchar(tag[stop])) || tag[stop] == '-' ||
                                     tag[stop] == '_' || tag[stop] == ':' || tag[stop] == '.'))
            ++stop;
        const QByteArray name = tag.sliced(at, stop - at).toByteArray();
        if (name.isEmpty())
            continue;
        QStringDecoder named(name.constData());
        if (named.isValid())
            return named;
        // The first charset named decides: one that Qt has no decoder for leads to UTF-8, not to a
        // later META.
        break;
    }
    return QStringDecoder(QStringDecoder::Utf8);
}

} // namespace

// Accepts the doctype alone, or a list, a link and an href together, in whatever order, for files
// that lack the doctype.
bool looksLikeNetscape(QByteArrayView start) {
    const QByteArray lower = start.toByteArray().toLower();
    if (lower.contains("<!doctype netscape-bookmark-file"))
        return true;
    return lower.contains("<dl") && lower.contains("<a ") && lower.contains("href");
}

ReadResult readNetscape(QIODevice& in, const Sink& take, const Progress& progress) {
    ReadResult result;
    // Peeking leaves the position alone, so the loop below reads the file from the same place. The
    // decoder keeps its state between chunks, which lets a character be split across two of them.
    QStringDecoder decoder = decoderFor(in.peek(64 << 10));
    Parser parser(take);
    const qint64 total = in.size();
    QByteArray chunk;
    for (;;) {
        // Restored on each round, as the chunk is cut to the bytes received below.
        chunk.resize(ChunkSize);
        const qint64 got = in.read(chunk.data(), ChunkSize);
        if (got < 0) {
            // Links handed to the sink before the failure are not taken back.
            result.error = in.errorString();
            return result;
        }
        chunk.resize(got);
        // An empty read counts as last too, so the parser gets its closing call even when atEnd
        // did not announce the end.
        const bool last = got == 0 || in.atEnd();
        parser.feed(QString(decoder.decode(chunk)), last);
        // Progress is asked after every chunk, the final one included, so a refusal there reports
        // a stop although all links were delivered.
        if (parser.stopped() || (progress && !progress(in.pos(), total))) {
            result.stopped = true;
            return result;
        }
        if (last)
            return result;
    }
}

ReadResult readNetscape(QByteArrayView bytes, const Sink& take) {
    // QBuffer reads from a QByteArray it does not own, so the copy is declared first and outlives
    // it.
    QByteArray copy = bytes.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readNetscape(buffer, take);
}

} // namespace velmora::bookmarks
