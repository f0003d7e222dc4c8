#pragma once

#include <QString>

#include <memory>

class QTextDocument;
class QTextDocumentFragment;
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

// What goes on paper: the box's whole text, or the given selection, in the
// box's font. Its lines wrap at the paper's width whether or not the box
// wraps them on screen, and a word longer than a line breaks anywhere:
// nothing printed runs off the paper's edge.
std::unique_ptr<QTextDocument> printDocument(const QTextEdit &box, const QTextDocumentFragment *selection = nullptr);

// Print Results: the print dialog, offered with Selection as its range
// (and preselected) while the box has selected text, then the range the
// dialog chose: the selection, or the whole text. Cancel prints nothing;
// nothing else is ever sent to a printer.
PrintResult printTextBox(datastore::MessageService &messages, const QTextEdit &box);

} // namespace larkspan::browser
