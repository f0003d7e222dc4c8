/*
 * Records each box shown and answers it at once; firstError scans that record in order for the
 * first critical one.
 */
#include "nullmessages.h"

namespace larkspan::bench {

namespace {

constexpr int IconBits = 0x70;
constexpr int ButtonBits = 0x07;

} // namespace

int NullMessages::messageBox(const QString &prompt, int style, const QString &title)
{
    shown.append(Box{style, title, prompt});
    if ((style & ButtonBits) == OkOnly)
        return Ok;
    return answers.isEmpty() ? Cancel : answers.takeFirst();
}

QString NullMessages::firstError() const
{
    for (const Box &box : shown) {
        // Masking to the icon bits lets a critical box match whatever buttons it carries.
        if ((box.style & IconBits) == Critical)
            return box.text;
    }
    return {};
}

} // namespace larkspan::bench
