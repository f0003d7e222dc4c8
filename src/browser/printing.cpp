#include "printing.h"

#include "datastore/messageservice.h"

#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextOption>

#include <memory>

namespace larkspan::browser {

std::unique_ptr<QTextDocument> printDocument(const QTextEdit &box, const QTextDocumentFragment *selection)
{
    std::unique_ptr<QTextDocument> document;
    if (selection) {
        document = std::make_unique<QTextDocument>();
        document->setDefaultFont(box.document()->defaultFont());
        QTextCursor(document.get()).insertFragment(*selection);
    } else {
        document.reset(box.document()->clone());
    }
    // A box that does not wrap passes its no-wrap option on to a copy of
    // its document; on paper that would cut every long line at the edge.
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    return document;
}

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

    const std::unique_ptr<QTextDocument> document =
        printDocument(box, selectionOnly && hasSelection ? &selection : nullptr);
    document->print(&printer);
    if (printer.printerState() == QPrinter::Error)
        return {PrintOutcome::Failed, QStringLiteral("The page could not be printed.")};
    return {PrintOutcome::Printed, {}};
}

} // namespace larkspan::browser
