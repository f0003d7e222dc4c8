#include "utf8text.h"

#include <QStringDecoder>

namespace larkspan::text {

namespace {

constexpr QByteArrayView Utf8Mark("\xEF\xBB\xBF");

} // namespace

QString textFromUtf8(QByteArrayView utf8)
{
    // Only a text that begins with the mark needs the slower decoder.
    if (!utf8.startsWith(Utf8Mark))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QString textFromUcs4(const char32_t *characters, qsizetype size)
{
    QString text;
    text.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const char32_t c = characters[i];
        // What has no UTF-16 form becomes the replacement character.
        const bool valid = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        text.append(QChar::fromUcs4(valid ? c : char32_t(0xFFFD)));
    }
    return text;
}

} // namespace larkspan::text
