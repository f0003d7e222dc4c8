#pragma once

#include <QByteArrayView>
#include <QString>

namespace larkspan::text {

// Text made from UTF-8 or from characters with every character kept. Qt's
// own conversions (QString::fromUtf8, fromUtf16, fromUcs4 and a decoder
// without ConvertInitialBom) take a leading U+FEFF for a byte-order mark and
// drop it; a stored or compared text that begins with one is still that text.
// Malformed UTF-8 becomes replacement characters, as QString::fromUtf8 has it.
QString textFromUtf8(QByteArrayView utf8);
QString textFromUcs4(const char32_t *characters, qsizetype size);

} // namespace larkspan::text
