/*
 * Detects and converts the byte forms of source files: UTF-16 by a byte-order mark or by its
 * pattern of NUL bytes, UTF-8 by a strict check, and Windows-1252 for anything else. utf16Form is
 * the first step of each reader here, so decoding, checking and describing a file all agree on
 * which files are UTF-16. SourceForm records the encoding, the mark and the line end that ends
 * most lines, and converts to and from a text of words. withLineEnds and toUtf16 give text back in
 * a chosen form, and LineReader walks bytes one line at a time.
 */
#include "sourcebytes.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace larkspan::text {

namespace {

const QByteArrayView Utf8Bom("\xEF\xBB\xBF", 3);
const QByteArrayView Utf16LeBom("\xFF\xFE", 2);
const QByteArrayView Utf16BeBom("\xFE\xFF", 2);

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; its five unassigned
// codes there keep their Latin-1 meaning, as Windows itself decodes them.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool hasUtf16Bom(QByteArrayView bytes)
{
    return bytes.startsWith(Utf16LeBom) || bytes.startsWith(Utf16BeBom);
}

enum class Utf16Form { None, LittleEndian, BigEndian };

// A UTF-16 file is known by its byte-order mark or, without one, by the NUL
// high bytes of its characters: in its first 4 KiB at least nine pairs of
// bytes in ten hold a NUL on the same side, and fewer than one in ten on
// the other (text of other alphabets has no NUL high bytes, and no text of
// any 8-bit code holds NULs at all).
Utf16Form utf16Form(QByteArrayView bytes)
{
    if (bytes.startsWith(Utf16LeBom))
        return Utf16Form::LittleEndian;
    if (bytes.startsWith(Utf16BeBom))
        return Utf16Form::BigEndian;
    // Only whole pairs of the first 4096 bytes are examined; the mask drops an odd last byte.
    // Example: 7 bytes give n = 6, which is 3 pairs.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 4096) & ~qsizetype(1);
    const qsizetype pairs = n / 2;
    if (pairs == 0)
        return Utf16Form::None;
    qsizetype firstNul = 0, secondNul = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        firstNul += bytes[i] == 0;
        secondNul += bytes[i + 1] == 0;
    }
    // With 100 pairs, 90 or more NULs in the second byte of each pair and at most 9 in the first
    // byte make the bytes little-endian; the big-endian test is the mirror image.
    if (secondNul * 10 >= pairs * 9 && firstNul * 10 < pairs)
        return Utf16Form::LittleEndian;
    if (firstNul * 10 >= pairs * 9 && secondNul * 10 < pairs)
        return Utf16Form::BigEndian;
    return Utf16Form::None;
}

// A mark of either order is skipped before decoding; the form alone chooses the byte order.
QString decodeUtf16As(QByteArrayView bytes, Utf16Form form)
{
    if (hasUtf16Bom(bytes))
        bytes = bytes.sliced(2);
    QStringDecoder decoder(form == Utf16Form::BigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

// Each byte becomes one character: bytes 0x80 to 0x9F are looked up in the table, and every other
// byte keeps its value as in Latin-1. The result has exactly as many characters as there are
// bytes.
QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text[i] = (b >= 0x80 && b <= 0x9F) ? QChar(Cp1252High[b - 0x80]) : QChar(char16_t(b));
    }
    return text;
}

// Characters below 0x80 or from 0xA0 to 0xFF become the byte of the same value. Any other
// character is looked up in the table and becomes 0x80 plus its index there; one character the
// table lacks makes the whole text unencodable, so the result is nullopt.
std::optional<QByteArray> toWindows1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            bytes[i] = static_cast<char>(c);
            continue;
        }
        const auto *high = std::find(std::begin(Cp1252High), std::end(Cp1252High), c);
        if (high == std::end(Cp1252High))
            return std::nullopt;
        bytes[i] = static_cast<char>(0x80 + (high - std::begin(Cp1252High)));
    }
    return bytes;
}

QString decodeUtf16(QByteArrayView bytes)
{
    // Without a big-endian mark the bytes are read as little-endian, whether or not they carry a
    // mark.
    return decodeUtf16As(bytes, bytes.startsWith(Utf16BeBom) ? Utf16Form::BigEndian : Utf16Form::LittleEndian);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time.
        while (i + 8 <= n) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            // Any byte with its top bit set ends the fast path; the byte-by-byte check then takes
            // over at the first byte of that word.
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned char low = 0x80, high = 0xBF;   // range of the first continuation byte
        // Lead bytes C0 and C1 could only begin overlong two-byte forms, and F5 and above would
        // lie beyond U+10FFFF; these, and continuation bytes used as leads, all fall to the final
        // else.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // E0 needs a second byte of at least A0, which rules out overlong three-byte forms; ED
            // needs one of at most 9F, which rules out the surrogates D800 to DFFF.
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            // F0 needs a second byte of at least 90, which rules out overlong four-byte forms; F4
            // needs one of at most 8F, which keeps the value at or below U+10FFFF.
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the bytes fails. Example: E2 82 as the last two bytes
        // gives i + 2 == n.
        if (i + extra >= n)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        // Only the first continuation byte gets the narrowed range; each later one just needs the
        // form 10xxxxxx.
        for (int k = 2; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

// UTF-16 is re-encoded as UTF-8. Valid UTF-8 comes back without its mark, or as the input itself
// when it has none, and anything else is read as Windows-1252.
QByteArray sourceBytesAsUtf8(const QByteArray &bytes)
{
    if (const Utf16Form form = utf16Form(bytes); form != Utf16Form::None)
        return decodeUtf16As(bytes, form).toUtf8();
    QByteArrayView view(bytes);
    const bool bom = view.startsWith(Utf8Bom);
    if (bom)
        view = view.sliced(Utf8Bom.size());
    if (isValidUtf8(view))
        return bom ? view.toByteArray() : bytes;
    return fromWindows1252(view).toUtf8();
}

bool isTextSource(QByteArrayView bytes)
{
    if (utf16Form(bytes) == Utf16Form::None)
        return bytes.isEmpty() || std::memchr(bytes.data(), 0, static_cast<size_t>(bytes.size())) == nullptr;
    const qsizetype start = hasUtf16Bom(bytes) ? 2 : 0;
    // For UTF-16 only a NUL character, with both bytes of a pair zero, counts against the text;
    // the mark is skipped first.
    for (qsizetype i = start; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == 0 && bytes[i + 1] == 0)
            return false;
    }
    return true;
}

bool hasBrokenUtf16(QByteArrayView bytes)
{
    // Bytes that are not UTF-16 are never counted as broken UTF-16.
    const Utf16Form form = utf16Form(bytes);
    if (form == Utf16Form::None)
        return false;
    if (hasUtf16Bom(bytes))
        bytes = bytes.sliced(2);
    // An odd number of bytes after the mark leaves half a code unit, so the text is broken.
    if (bytes.size() % 2 != 0)
        return true;
    // high is the offset of the more significant byte in each pair: 0 for big-endian, 1 for
    // little-endian.
    const int high = form == Utf16Form::BigEndian ? 0 : 1;
    bool lowDue = false;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>((static_cast<unsigned char>(bytes[i + high]) << 8)
                                                | static_cast<unsigned char>(bytes[i + 1 - high]));
        const bool low = QChar::isLowSurrogate(unit);
        // lowDue is true only just after a high surrogate. The next unit must then be a low
        // surrogate, and a low surrogate is allowed nowhere else; a high surrogate left unpaired
        // at the end also counts as broken.
        if (low != lowDue)
            return true;
        lowDue = QChar::isHighSurrogate(unit);
    }
    return lowDue;
}

QString decodeSourceText(QByteArrayView bytes)
{
    // The same order of tests as sourceBytesAsUtf8, giving the decoded text instead of UTF-8
    // bytes.
    if (const Utf16Form form = utf16Form(bytes); form != Utf16Form::None)
        return decodeUtf16As(bytes, form);
    if (bytes.startsWith(Utf8Bom))
        bytes = bytes.sliced(Utf8Bom.size());
    if (isValidUtf8(bytes))
        return textFromUtf8(bytes);
    return fromWindows1252(bytes);
}

namespace {

// These overloads let mostLineEnds read byte arrays and QStrings alike; a byte goes through
// unsigned char so that bytes from 0x80 up are not negative.
char16_t unitOf(char c)
{
    return static_cast<unsigned char>(c);
}

char16_t unitOf(QChar c)
{
    return c.unicode();
}

// The line end that ends most lines of a text of code units (bytes, or the
// characters of a UTF-16 text).
template <class Units>
LineEnd mostLineEnds(const Units &units, qsizetype size)
{
    // A CR LF pair counts once and its LF is skipped. Ties go to CR LF, then LF wins over CR: 2 CR
    // LF, 2 LF and 1 CR give CrLf, while 1 LF and 1 CR give Lf.
    qsizetype crlf = 0, lf = 0, cr = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (unitOf(units[i]) == u'\n') {
            ++lf;
        } else if (unitOf(units[i]) == u'\r') {
            if (i + 1 < size && unitOf(units[i + 1]) == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    if (crlf == 0 && lf == 0 && cr == 0)
        return LineEnd::None;
    if (crlf >= lf && crlf >= cr)
        return LineEnd::CrLf;
    return lf >= cr ? LineEnd::Lf : LineEnd::Cr;
}

bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

struct FormWord
{
    const char16_t *word;
    SourceEncoding encoding;
};

// The words of sourceFormText and sourceFormFromText; both directions read the same tables.
constexpr FormWord EncodingWords[] = {
    {u"ascii", SourceEncoding::Ascii},       {u"windows-1252", SourceEncoding::Windows1252},
    {u"utf-8", SourceEncoding::Utf8},        {u"utf-16le", SourceEncoding::Utf16LE},
    {u"utf-16be", SourceEncoding::Utf16BE},
};

struct LineEndWord
{
    const char16_t *word;
    LineEnd lineEnd;
};

constexpr LineEndWord LineEndWords[] = {
    {u"crlf", LineEnd::CrLf}, {u"lf", LineEnd::Lf}, {u"cr", LineEnd::Cr}};

} // namespace

SourceForm sourceFormOf(QByteArrayView bytes)
{
    SourceForm form;
    // UTF-16 line ends are counted on the decoded characters, so the NUL bytes between them do not
    // affect the count.
    if (const Utf16Form utf16 = utf16Form(bytes); utf16 != Utf16Form::None) {
        form.encoding = utf16 == Utf16Form::BigEndian ? SourceEncoding::Utf16BE : SourceEncoding::Utf16LE;
        form.byteOrderMark = hasUtf16Bom(bytes);
        const QString text = decodeUtf16As(bytes, utf16);
        form.lineEnd = mostLineEnds(text, text.size());
        return form;
    }
    form.byteOrderMark = bytes.startsWith(Utf8Bom);
    const QByteArrayView body = form.byteOrderMark ? bytes.sliced(Utf8Bom.size()) : bytes;
    // A body of pure ASCII is Ascii without a mark and Utf8 with one. Line ends are counted on the
    // bytes themselves, which works for UTF-8 and Windows-1252 because no byte of a multi-byte
    // UTF-8 sequence is below 0x80.
    if (isAscii(body))
        form.encoding = form.byteOrderMark ? SourceEncoding::Utf8 : SourceEncoding::Ascii;
    else
        form.encoding = isValidUtf8(body) ? SourceEncoding::Utf8 : SourceEncoding::Windows1252;
    form.lineEnd = mostLineEnds(body, body.size());
    return form;
}

QString sourceFormText(const SourceForm &form)
{
    // Gives the encoding word, then "bom" when there is a mark, then the line end word;
    // LineEnd::None adds no word. Example: UTF-8 with a mark and CR LF gives "utf-8 bom crlf".
    QStringList words;
    for (const FormWord &w : EncodingWords) {
        if (w.encoding == form.encoding)
            words << QString::fromUtf16(w.word);
    }
    if (form.byteOrderMark)
        words << QStringLiteral("bom");
    for (const LineEndWord &w : LineEndWords) {
        if (w.lineEnd == form.lineEnd)
            words << QString::fromUtf16(w.word);
    }
    return words.join(u' ');
}

std::optional<SourceForm> sourceFormFromText(QStringView text)
{
    // The reverse of sourceFormText: one to three words in that order, with the encoding required
    // and "bom" and the line end both optional. Words match exactly and case-sensitively; a line
    // end word left out keeps SourceForm's default.
    const QList<QStringView> words = text.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > 3)
        return std::nullopt;
    SourceForm form;
    const auto encoding = std::find_if(std::begin(EncodingWords), std::end(EncodingWords),
                                       [&](const FormWord &w) { return words.first() == QStringView(w.word); });
    if (encoding == std::end(EncodingWords))
        return std::nullopt;
    form.encoding = encoding->encoding;
    qsizetype next = 1;
    if (next < words.size() && words.at(next) == u"bom") {
        form.byteOrderMark = true;
        ++next;
    }
    if (next < words.size()) {
        const auto lineEnd = std::find_if(std::begin(LineEndWords), std::end(LineEndWords),
                                          [&](const LineEndWord &w) { return words.at(next) == QStringView(w.word); });
        if (lineEnd == std::end(LineEndWords))
            return std::nullopt;
        form.lineEnd = lineEnd->lineEnd;
        ++next;
    }
    // A mark belongs to the Unicode forms (or to text behind a UTF-8 mark).
    if (next != words.size() || (form.encoding == SourceEncoding::Ascii && form.byteOrderMark))
        return std::nullopt;
    return form;
}

QString withLineEnds(const QString &text, LineEnd lineEnd)
{
    if (lineEnd == LineEnd::None)
        return text;
    // Every CR LF, lone CR and lone LF becomes one `end`. Example: "a\rb\nc\r\n" with Lf gives
    // "a\nb\nc\n"; with None the text comes back unchanged.
    const QString end = lineEnd == LineEnd::CrLf ? QStringLiteral("\r\n")
                        : lineEnd == LineEnd::Lf ? QStringLiteral("\n")
                                                 : QStringLiteral("\r");
    QString out;
    // The extra thirty-second leaves room for line ends that grow from one character to two.
    out.reserve(text.size() + text.size() / 32);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += end;
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += end;
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray toUtf16(QStringView text, SourceEncoding byteOrder)
{
    // Writes each UTF-16 code unit as two bytes in the requested order, with no mark; any
    // byteOrder other than Utf16BE gives little-endian.
    const bool big = byteOrder == SourceEncoding::Utf16BE;
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        bytes[2 * i + (big ? 1 : 0)] = static_cast<char>(c & 0xFF);
        bytes[2 * i + (big ? 0 : 1)] = static_cast<char>(c >> 8);
    }
    return bytes;
}

QByteArrayView LineReader::next()
{
    if (atEnd())
        return {};
    const char *data = m_text.data();
    const qsizetype n = m_text.size();
    qsizetype i = m_position;
    // The line runs up to the first CR or LF; the returned view points into the reader's own bytes
    // and holds no line end.
    while (i < n && data[i] != '\n' && data[i] != '\r')
        ++i;
    const QByteArrayView line = m_text.sliced(m_position, i - m_position);
    // Exactly one line end is stepped over, so CR CR counts as two line ends while CR LF counts as
    // one.
    if (i < n)
        i += (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n') ? 2 : 1;
    m_position = i;
    ++m_lines;
    return line;
}

qsizetype countLines(QByteArrayView text)
{
    LineReader reader(text);
    // Counts lines exactly as next() finds them, including a last line without a line end.
    while (!reader.atEnd())
        (void)reader.next();
    return reader.lineCount();
}

} // namespace larkspan::text
