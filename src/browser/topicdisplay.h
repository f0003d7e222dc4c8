#pragma once

#include <QString>

namespace larkspan::browser {

class BrowserServices;

// Displays the item of a topic key ("a", "f" or "c" + identifier), as the
// search pane, the topics window and the index do: the current selection
// becomes the item with its application and class (0 for the levels the
// item lacks); an application opens in the application editor, a class or
// a procedure on the page, whose title the favorites pane then offers; the
// contents tree selects the item's node (loading its branch). A procedure
// that no longer exists keeps the application and class as they were; the
// page reports it. The reserved application 1 is refused, and an
// application another program deleted opens no editor: its sentence is
// shown and its node leaves the contents tree (a failed look-up reports
// with `code`). Nothing happens for an empty key.
void displayTopic(BrowserServices &services, const QString &key, int code);

} // namespace larkspan::browser
