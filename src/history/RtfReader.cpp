/*
 * Turns RTF bytes into plain text in one forward pass. Reader::run sends each brace, backslash and
 * stretch of text to its own handler, and the handlers share the state of the current group, which
 * is copied on "{" and restored on "}". Control words are looked up in a table sorted at compile
 * time. Bytes that need decoding gather until the code page changes or other output must follow
 * them, then go through a cached decoder. Code pages are looked up while reading, so a font must
 * be defined before the text that uses it. The test for an RTF start is separate, and the
 * conversion does not call it.
 */
#include "history/RtfReader.h"

#include "history/Windows1251.h"

#include <QHash>
#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <map>
#include <string_view>

namespace velmora::rtf {

namespace {

// Where the text of a group goes. Text is written out; FontTable drops it and lets its words
// define fonts; Skipped drops it and ignores its control words, \bin excepted.
enum class Destination { Text, FontTable, Skipped };

// The settings that end with their group. openGroup saves a copy and goes on with the same values,
// so a nested group inherits them, and closeGroup brings the saved ones back.
struct Group {
    Destination destination = Destination::Text;
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
    int font = -1;       // -1: the document's default font
    // Kept apart from destination because a group nested in the font table may turn to Skipped
    // while its bytes are still in the code page of the font being defined.
    bool inFontTable = false;
};

// The code page of a font's \fcharset; 0 for the document's own code page (1, the default
// charset, 2, the symbol charset, and the charsets without a code page of their own).
int codePageOfCharset(int charset) {
    switch (charset) {
    case 0: // ANSI is Windows-1252, whatever the document's \ansicpg
        return 1252;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        // With 0, fontTableWord stores nothing, so the font keeps a page stored for it earlier or
        // falls back to the document's.
        return 0;
    }
}

// Whether a byte opens a two-byte character in a double-byte code page whose second byte
// may be one of RTF's own characters ("\\", "{", "}").
bool isLeadByte(int codePage, unsigned char byte) {
    // For example, the Shift_JIS pair 83 5C is one character, and its second byte has the value of
    // a backslash. Read byte by byte, it would start a control word that is not there.
    switch (codePage) {
    case 932: // Shift_JIS
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936: // GBK
    case 950: // Big5
        return byte >= 0x81 && byte <= 0xFE;
    default:
        return false;
    }
}

// The converter name for a Windows code page number. Qt may have no converter for a name; flush
// finds that out through isValid and copies the bytes one to one.
QByteArray decoderName(int codePage) {
    switch (codePage) {
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 20866:
        return "KOI8-R";
    case 21866:
        return "KOI8-U";
    case 65001:
        return "UTF-8";
    default:
        break;
    }
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + QByteArray::number(codePage);
    // The ISO pages are numbered from 28591 up to 28605, so 28595 gives ISO-8859-5.
    if (codePage > 28590 && codePage < 28606)
        return "ISO-8859-" + QByteArray::number(codePage - 28590);
    if (codePage == 874)
        return "windows-874";
    // The remaining numbers, such as 437 and 850 from \pc and \pca, become "cp437" and "cp850".
    return "cp" + QByteArray::number(codePage);
}

// What a control word does in this reader; the words it does not know do nothing.
enum class Word : unsigned char {
    Other,
    Binary,       // \binN: N bytes of binary data follow
    Break,        // a line break in the text
    Tab,          // a tab in the text
    Character,    // one character in the text
    Unicode,      // \uN
    UnicodeSkip,  // \ucN
    Font,         // \fN: in the font table the font defined, in the text the font used
    Plain,        // back to the default font
    AnsiCodePage, // \ansicpgN
    Ansi,
    Mac,
    Pc,
    Pca,
    DefaultFont,  // \deffN
    FontTable,    // \fonttbl
    Charset,      // \fcharsetN of a font
    FontCodePage, // \cpgN of a font
    Skipped,      // a destination whose text is not part of the document
};

// One entry of the word table. The character counts for Word::Character alone and stays 0 for the
// other meanings.
struct WordMeaning {
    std::string_view word;
    Word meaning;
    char16_t character = 0;
};

// Rows, sections and pages end as a plain line break and cells as a tab, so a table comes out as
// tab-separated lines.
constexpr std::array<WordMeaning, 23> KnownWords = {{
    {"bin", Word::Binary},       {"par", Word::Break},        {"line", Word::Break},
    {"sect", Word::Break},       {"page", Word::Break},       {"row", Word::Break},
    {"nestrow", Word::Break},    {"tab", Word::Tab},          {"cell", Word::Tab},
    {"nestcell", Word::Tab},     {"u", Word::Unicode},        {"uc", Word::UnicodeSkip},
    {"f", Word::Font},           {"plain", Word::Plain},      {"ansicpg", Word::AnsiCodePage},
    {"ansi", Word::Ansi},        {"mac", Word::Mac},          {"pc", Word::Pc},
    {"pca", Word::Pca},          {"deff", Word::DefaultFont}, {"fonttbl", Word::FontTable},
    {"fcharset", Word::Charset}, {"cpg", Word::FontCodePage},
}};

constexpr std::array<WordMeaning, 9> CharacterWords = {{
    {"emdash", Word::Character, u'\u2014'},
    {"endash", Word::Character, u'\u2013'},
    {"bullet", Word::Character, u'\u2022'},
    {"lquote", Word::Character, u'\u2018'},
    {"rquote", Word::Character, u'\u2019'},
    {"ldblquote", Word::Character, u'\u201C'},
    {"rdblquote", Word::Character, u'\u201D'},
    {"emspace", Word::Character, u'\u2003'},
    {"enspace", Word::Character, u'\u2002'},
}};

// Destinations whose text is not part of the document.
constexpr std::array<std::string_view, 48> SkippedDestinations = {
    "colortbl", "stylesheet", "info", "pict", "object", "objdata", "header", "headerl", "headerr",
    "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "listtable",
    "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
    "colorschememapping", "datastore", "latentstyles", "filetbl", "pgdsctbl", "fldinst",
    "nonshppict", "author", "operator", "title", "subject", "keywords", "comment", "doccomm",
    "company", "template", "pntxta", "pntxtb", "bkmkstart",
    // index, table of contents
    "xe", "txe", "rxe", "tc",
    // annotations (comments)
    "atnid", "atnauthor", "annotation"};

// The order of the word table: by length first, so that most comparisons look at no byte.
constexpr bool shorterOrBefore(std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Every word above, sorted for a binary search.
constexpr auto WordTable = [] {
    // The table size is the sum of the three lists, so a word added to one of them needs no change
    // here; the std::array count of that list must grow with it.
    std::array<WordMeaning, KnownWords.size() + CharacterWords.size() + SkippedDestinations.size()>
        table{};
    auto at = std::copy(KnownWords.begin(), KnownWords.end(), table.begin());
    at = std::copy(CharacterWords.begin(), CharacterWords.end(), at);
    for (const std::string_view word : SkippedDestinations)
        *at++ = {word, Word::Skipped};
    // Must use the same order as the search in meaningOf, or words that are in the table would not
    // be found.
    std::sort(table.begin(), table.end(), [](const WordMeaning& a, const WordMeaning& b) {
        return shorterOrBefore(a.word, b.word);
    });
    return table;
}();

// The binary search would return just one of two equal words, and which one would depend on the
// sort. A word entered in two lists therefore stops the build.
static_assert(std::adjacent_find(WordTable.begin(), WordTable.end(),
                                 [](const WordMeaning& a, const WordMeaning& b) {
                                     return a.word == b.word;
                                 }) == WordTable.end(),
              "a control word has one meaning");

// Looks a control word up by length, then by bytes: "uc" sorts before "bin" because it is shorter.
// Case counts, so "Par" is unknown. The reference points to static data in both outcomes, which
// lets controlWord make a view of the entry's character without copying it.
const WordMeaning& meaningOf(QByteArrayView word) {
    static constexpr WordMeaning Unknown{{}, Word::Other};
    const std::string_view key(word.data(), static_cast<std::size_t>(word.size()));
    const auto found = std::lower_bound(WordTable.begin(), WordTable.end(), key,
                                        [](const WordMeaning& entry, std::string_view k) {
                                            return shorterOrBefore(entry.word, k);
                                        });
    return found != WordTable.end() && found->word == key ? *found : Unknown;
}

// The bytes textRun may copy without decoding: 0x20 to 0x7E without RTF's own three characters.
// Tabs, line ends, NUL and bytes from 0x7F up are false and take the slower path.
constexpr std::array<bool, 256> PrintableAscii = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x7F; ++c)
        table[c] = c != '\\' && c != '{' && c != '}';
    return table;
}();

// ASCII letters alone, whatever the locale: a high byte right after a control word ends the word
// and belongs to the text.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// The value of one hex digit in either case, or -1, by which the callers recognise a broken \'hh.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Holds the state of one conversion. Output goes through at_, a raw pointer into the buffer of
// out_, with no bounds checks, so a new kind of output must not give more units than the bytes it
// consumes, and out_ must not be reallocated or detached before the end.
class Reader {
public:
    // No piece of RTF gives more UTF-16 units than it has bytes, so the text fits in a buffer
    // of the document's size.
    explicit Reader(QByteArrayView in)
        : in_(in)
        , out_(in.size() + 4, Qt::Uninitialized)
        , at_(out_.data()) {}

    // Runs once per Reader, because the result is moved out. Reading ends at the brace that closes
    // the outermost group, so bytes after it are ignored; if that brace is missing, it ends with
    // the input.
    QString run() {
        while (pos_ < in_.size() && !finished_) {
            const char c = in_[pos_];
            switch (c) {
            case '{':
                ++pos_;
                openGroup();
                break;
            case '}':
                ++pos_;
                closeGroup();
                break;
            case '\\':
                // cyrillicEscape expects pos_ on the backslash and consumes nothing when it
                // declines, so the general path can start from the same place.
                if (!cyrillicEscape()) {
                    ++pos_;
                    controlSequence();
                }
                break;
            // Raw line ends and NUL bytes are only layout of the RTF source; line breaks in the
            // text come from control words or an escaped line end.
            case '\r':
            case '\n':
            case '\0':
                ++pos_;
                break;
            default:
                textRun();
                break;
            }
        }
        // Bytes may still wait for decoding, and flush moves at_, so it must come before the
        // length is taken. The buffer was made for the longest possible text and is cut here to
        // what was written.
        flush();
        out_.truncate(at_ - out_.constData());
        return std::move(out_);
    }

private:
    bool inText() const { return group_.destination == Destination::Text; }

    void openGroup() {
        stack_.append(group_);
        pendingSkip_ = 0;
        ++depth_;
    }

    void closeGroup() {
        pendingSkip_ = 0;
        // A "}" with no group open ends the document instead of taking from an empty stack.
        if (stack_.isEmpty()) {
            finished_ = true;
            return;
        }
        group_ = stack_.takeLast();
        // The restored group may use another font, so the remembered code page no longer holds.
        codePage_ = 0;
        if (--depth_ == 0)
            finished_ = true;
    }

    // Plain characters up to the next brace, backslash or line end.
    void textRun() {
        // The destination cannot change inside a run, because the run stops at the first brace or
        // backslash; one test is enough.
        const bool keep = inText();
        const qsizetype size = in_.size();
        while (pos_ < size) {
            // The three conditions belong together: dropped text must not be copied, fallback
            // characters must be counted, and while bytes are waiting an ASCII byte may be the
            // second half of a character, and would also land ahead of them.
            if (keep && pendingSkip_ == 0 && pending_.isEmpty()) {
                // Printable ASCII is the same in every code page: copied as it stands.
                const char* from = in_.data() + pos_;
                const char* const end = in_.data() + size;
                QChar* to = at_;
                while (from < end && PrintableAscii[static_cast<unsigned char>(*from)])
                    *to++ = QLatin1Char(*from++);
                pos_ = from - in_.data();
                at_ = to;
                if (pos_ >= size)
                    break;
            }
            const char c = in_[pos_];
            if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n' || c == '\0')
                break;
            ++pos_;
            const auto byte = static_cast<unsigned char>(c);
            // Tested before the text is dropped or skipped, since even in a font name that is
            // thrown away a second byte equal to "}" would otherwise close the group.
            if (byte >= 0x81 && pos_ < size && isLeadByte(byteCodePage(), byte)) {
                // A double-byte character: its second byte is taken whatever it is, also
                // when it is a backslash or a brace.
                const auto trail = static_cast<unsigned char>(in_[pos_++]);
                if (!keep)
                    continue;
                if (pendingSkip_ > 0) {
                    pendingSkip_ = std::max(0, pendingSkip_ - 2);
                    continue;
                }
                appendByte(byte);
                appendByte(trail);
                continue;
            }
            if (!keep)
                continue;
            if (pendingSkip_ > 0)
                --pendingSkip_;
            else if (c == '\t')
                emitText(QStringView(u"\t"));
            else
                appendByte(byte);
        }
    }

    // The code page in which raw bytes are read: in the font table, that of the font being
    // defined, whose name is written in it.
    int byteCodePage() {
        // Looks at inFontTable and not at the destination, so that it also holds in skipped groups
        // nested in the table. The result is not remembered in codePage_, which belongs to the
        // text.
        if (group_.inFontTable)
            return fontCodePages_.value(definedFont_, documentCodePage_);
        return currentCodePage();
    }

    // The common case of \'hh in Windows-1251 text, without the general path.
    bool cyrillicEscape() {
        // The text must be shown, with no fallback to skip and no bytes waiting, since the
        // character is written directly and would overtake them. In Windows-1251 one byte is one
        // character, so \'cf gives U+041F at once.
        if (pos_ + 3 >= in_.size() || in_[pos_ + 1] != '\'' || !inText() || pendingSkip_ != 0 ||
            currentCodePage() != 1251 || !pending_.isEmpty())
            return false;
        const int high = hexValue(in_[pos_ + 2]);
        const int low = hexValue(in_[pos_ + 3]);
        if (high < 0 || low < 0)
            return false;
        *at_++ = QChar(cp1251::toChar(static_cast<unsigned char>(high * 16 + low)));
        pos_ += 4;
        return true;
    }

    // Reads what follows a backslash, with pos_ already past it: one non-letter is a control
    // symbol; otherwise come up to 32 letters, an optional signed number and one optional space.
    void controlSequence() {
        if (pos_ >= in_.size())
            return;
        const char c = in_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && isLetter(in_[pos_]) && pos_ - start < 32)
            ++pos_;
        const QByteArrayView word = in_.sliced(start, pos_ - start);
        bool hasParameter = false;
        bool negative = false;
        long long parameter = 0;
        // The minus belongs to the word only when a digit follows; otherwise it stays in the input
        // as text.
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
            isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            hasParameter = true;
            // Limits the number to nine digits, so it fits an int; further digits are consumed but
            // ignored. For 12345678901 the value stops at 123456789.
            if (parameter < 100000000)
                parameter = parameter * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        if (negative)
            parameter = -parameter;
        // One space ends the control word and is not text; a second space is. For \binN it also
        // has to go first, so that the count starts at the data.
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_;
        controlWord(word, hasParameter, static_cast<int>(parameter));
    }

    void controlSymbol(char c) {
        if (c == '\'') {
            const int high = pos_ < in_.size() ? hexValue(in_[pos_]) : -1;
            const int low = pos_ + 1 < in_.size() ? hexValue(in_[pos_ + 1]) : -1;
            // If the first digit is bad nothing is consumed, so \'zz leaves "zz" to be read as
            // text; if only the second is bad the first is dropped, so \'4g leaves "g".
            if (high < 0 || low < 0) {
                // A broken escape stands for no character.
                pos_ += high < 0 ? 0 : 1;
                return;
            }
            // The digits are consumed before the destination is checked, so that they are not read
            // again as ordinary characters.
            pos_ += 2;
            if (!inText())
                return;
            if (pendingSkip_ > 0) {
                --pendingSkip_;
                return;
            }
            appendByte(static_cast<unsigned char>(high * 16 + low));
            return;
        }
        if (c == '*') {
            // Marks the whole group. Words after it, even known ones, are then ignored by
            // controlWord, and closeGroup brings the former destination back.
            group_.destination = Destination::Skipped;
            return;
        }
        if (!inText())
            return;
        // An escaped character counts as one fallback character, like a plain one.
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            appendByte(static_cast<unsigned char>(c));
            break;
        case '~':
            emitText(QStringView(u"\u00A0"));
            break;
        case '_':
            emitText(QStringView(u"\u2011"));
            break;
        case '\r':
        case '\n':
            emitText(QStringView(u"\r\n"));
            break;
        case '\t':
            emitText(QStringView(u"\t"));
            break;
        default: // \- optional hyphen, \: index entry, \| formula: nothing to show
            break;
        }
    }

    void controlWord(QByteArrayView word, bool hasParameter, int parameter) {
        const WordMeaning& meaning = meaningOf(word);
        // Comes before the destination and fallback checks because the data may contain braces and
        // backslashes, which would upset the nesting of groups if they were read as RTF. A length
        // beyond the input stops at its end.
        if (meaning.meaning == Word::Binary) {
            // Binary data of that many bytes follows, whatever the destination.
            if (hasParameter && parameter > 0)
                pos_ = std::min(in_.size(), pos_ + parameter);
            return;
        }
        if (group_.destination == Destination::Skipped)
            return;
        if (group_.destination == Destination::FontTable) {
            fontTableWord(meaning.meaning, hasParameter, parameter);
            return;
        }
        // A control word among the fallback characters counts as one of them and has no effect.
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        switch (meaning.meaning) {
        case Word::Break:
            emitText(QStringView(u"\r\n"));
            break;
        case Word::Tab:
            emitText(QStringView(u"\t"));
            break;
        case Word::Character:
            emitText(QStringView(&meaning.character, 1));
            break;
        case Word::Unicode:
            if (hasParameter) {
                const char16_t unit = static_cast<char16_t>(parameter & 0xFFFF);
                emitText(QStringView(&unit, 1));
                pendingSkip_ = group_.unicodeSkip;
            }
            break;
        case Word::UnicodeSkip:
            group_.unicodeSkip = hasParameter && parameter >= 0 ? parameter : 1;
            break;
        case Word::Font:
            group_.font = hasParameter ? parameter : -1;
            codePage_ = 0;
            break;
        case Word::Plain:
            group_.font = -1;
            codePage_ = 0;
            break;
        case Word::AnsiCodePage:
            if (hasParameter && parameter > 0)
                setDocumentCodePage(parameter);
            break;
        case Word::Ansi:
            // A later word replaces this, so \ansi\ansicpg1251 ends with 1251.
            setDocumentCodePage(1252);
            break;
        case Word::Mac:
            setDocumentCodePage(10000);
            break;
        case Word::Pc:
            setDocumentCodePage(437);
            break;
        case Word::Pca:
            setDocumentCodePage(850);
            break;
        case Word::DefaultFont:
            defaultFont_ = hasParameter ? parameter : 0;
            codePage_ = 0;
            break;
        case Word::FontTable:
            group_.destination = Destination::FontTable;
            group_.inFontTable = true;
            break;
        case Word::Skipped:
            group_.destination = Destination::Skipped;
            break;
        default:
            break;
        }
    }

    // Words inside the font table. Here \fN names the font that the next \fcharset or \cpg
    // describes and leaves the font of the text alone: \f1\fcharset204 stores 1251 for font 1.
    // When a font has both words, the later one that gives a page wins.
    void fontTableWord(Word word, bool hasParameter, int parameter) {
        switch (word) {
        case Word::Font:
            definedFont_ = hasParameter ? parameter : 0;
            break;
        case Word::Charset: {
            const int codePage = codePageOfCharset(parameter);
            if (codePage != 0)
                fontCodePages_.insert(definedFont_, codePage);
            codePage_ = 0;
            break;
        }
        case Word::FontCodePage:
            // Zero is refused because codePage_ uses 0 for "not known".
            if (hasParameter && parameter > 0)
                fontCodePages_.insert(definedFont_, parameter);
            codePage_ = 0;
            break;
        case Word::Skipped:
            group_.destination = Destination::Skipped;
            break;
        default:
            break;
        }
    }

    void setDocumentCodePage(int codePage) {
        documentCodePage_ = codePage;
        codePage_ = 0;
    }

    // The font's own code page, or the document's if the font table gave none. The answer is kept
    // in codePage_ until something it depends on changes, so code that changes the font, the
    // default font, the font table or the document's page must set codePage_ to 0.
    int currentCodePage() {
        if (codePage_ == 0) {
            const int font = group_.font >= 0 ? group_.font : defaultFont_;
            codePage_ = fontCodePages_.value(font, documentCodePage_);
        }
        return codePage_;
    }

    // Writes a byte at once if it can stand alone, otherwise gathers it. After a high byte, ASCII
    // bytes are gathered too, since in code page 949, for example, a letter may be the second half
    // of a character.
    void appendByte(unsigned char byte) {
        const int codePage = currentCodePage();
        if (byte < 0x80 && pending_.isEmpty()) {
            *at_++ = QLatin1Char(static_cast<char>(byte));
            return;
        }
        if (codePage == 1251) {
            // The character below is written directly, so bytes gathered earlier in another code
            // page must come out first.
            flush();
            *at_++ = QChar(cp1251::toChar(byte));
            return;
        }
        // A font change does not decode by itself; the first byte in a new code page does, while
        // the old page is still in pendingCodePage_.
        if (!pending_.isEmpty() && pendingCodePage_ != codePage)
            flush();
        pendingCodePage_ = codePage;
        pending_.append(static_cast<char>(byte));
    }

    void emitText(QStringView text) {
        // Gathered bytes stand earlier in the document, so they must be written before this text.
        flush();
        for (const QChar c : text)
            *at_++ = c;
    }

    // Decodes the bytes gathered in one code page (several bytes may make one character).
    void flush() {
        if (pending_.isEmpty())
            return;
        // Decoders are made on first use and kept by code page, as documents often switch between
        // a few fonts. They are stateless: an incomplete character at the end of one batch does
        // not carry over into the next.
        auto decoder = decoders_.find(pendingCodePage_);
        if (decoder == decoders_.end())
            decoder = decoders_
                          .emplace(pendingCodePage_,
                                   QStringDecoder(decoderName(pendingCodePage_).constData(),
                                                  QStringDecoder::Flag::Stateless))
                          .first;
        if (decoder->second.isValid()) {
            at_ = decoder->second.appendToBuffer(at_, pending_);
        } else {
            // Without a converter each byte becomes the character of the same number, so ASCII
            // stays readable and no byte is lost.
            for (const char byte : std::as_const(pending_))
                *at_++ = QLatin1Char(byte);
        }
        pending_.clear();
    }

    QByteArrayView in_;
    qsizetype pos_ = 0;
    QString out_;
    // The next free place in out_. It is declared after out_ because members are initialised in
    // this order and it takes its value from that buffer.
    QChar* at_;
    Group group_;
    QList<Group> stack_;
    // Moves in step with the size of stack_; reaching 0 means that the outermost group has closed.
    int depth_ = 0;
    bool finished_ = false;
    int pendingSkip_ = 0;
    int documentCodePage_ = 1252;
    int codePage_ = 0; // the code page of the text now, 0 when it must be found again
    int defaultFont_ = 0;
    int definedFont_ = 0;
    QHash<int, int> fontCodePages_;
    QByteArray pending_;
    int pendingCodePage_ = 0;
    std::map<int, QStringDecoder> decoders_;
};

} // namespace

// Empty or blank input gives false, since the slice is then empty. The test covers only the
// opening word, not whether the rest is well formed.
bool isRtf(QByteArrayView bytes) {
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

// Makes a new Reader for each call, because run gives its buffer away. The start is not checked
// here; that is left to isRtf and the caller.
QString toPlainText(QByteArrayView rtf) {
    return Reader(rtf).run();
}

} // namespace velmora::rtf
