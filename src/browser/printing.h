#pragma once

#include <QString>

class QTextEdit;

namespace larkspan::datastore {
class MessageService;
}

namespace larkspan::browser {

enum class PrintOutcome { Printed, Cancelled, Failed };

struct PrintResult
{
    PrintOutcome outcome = PrintOutcome::Cancelled;
    QString failure;   // what went wrong, for the error report
};

// Print Results: the print dialog, offered with Selection as its range
// (and preselected) while the box has selected text, then the range the
// dialog chose: the selection, or the whole text. Cancel prints nothing;
// nothing else is ever sent to a printer.
PrintResult printTextBox(datastore::MessageService &messages, const QTextEdit &box);

} // namespace larkspan::browser
