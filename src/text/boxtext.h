#pragma once

#include <QString>

namespace larkspan::text {

// A multi-line text box holds its text in blocks: each line end of the
// stored text (CR LF, LF, CR or U+2029) becomes a block break, which the
// box's raw text reads as U+2029. Everything else it holds as given, U+2028
// and the no-break space included.

// The raw text a box shows for a stored text.
QString boxRawText(const QString &stored);

// What a box holds now, in the stored form. `given` is the stored text the
// box was last given and `raw` the box's raw text now. What the box still
// shows as given (the text before and after the part the user changed)
// keeps its stored characters, line ends included; the part the user
// changed keeps every character typed, its block breaks as CR LF.
QString storedFromBox(const QString &given, const QString &raw);

} // namespace larkspan::text
