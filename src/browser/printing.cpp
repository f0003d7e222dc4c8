#include "printing.h"

#include "datastore/messageservice.h"

#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include <memory>

namespace larkspan::browser {

PrintResult printTextBox(datastore::MessageService &messages, const QTextEdit &box)
{
    // The dialog takes the focus, and the page drops its selection when it
    // loses the focus: what may be printed is taken before the dialog opens.
    const QTextCursor cursor = box.textCursor();
    const bool hasSelection = cursor.hasSelection();
    const QTextDocumentFragment selection = cursor.selection();

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Larkspan"));
    bool selectionOnly = hasSelection;
    if (messages.printDialog(&printer, selectionOnly) != datastore::MessageService::Ok)
        return {PrintOutcome::Cancelled, {}};
    if (!printer.isValid())
        return {PrintOutcome::Failed, QStringLiteral("The printer is not available.")};

    std::unique_ptr<QTextDocument> document;
    if (selectionOnly && hasSelection) {
        document = std::make_unique<QTextDocument>();
        document->setDefaultFont(box.document()->defaultFont());
        QTextCursor(document.get()).insertFragment(selection);
    } else {
        document.reset(box.document()->clone());
    }
    document->print(&printer);
    if (printer.printerState() == QPrinter::Error)
        return {PrintOutcome::Failed, QStringLiteral("The page could not be printed.")};
    return {PrintOutcome::Printed, {}};
}

} // namespace larkspan::browser
