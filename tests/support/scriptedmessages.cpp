/*
 * Records each box the code under test opens in shown, then answers from the front of the matching
 * queue. The style field holds the box's own style for message boxes and a negative code
 * otherwise: -1 input box, -2 open pickers, -3 save picker, -4 folder picker, -5 print dialog. An
 * empty queue adds the prompt, or the title for pickers, to unexpected and returns Cancel or
 * nullopt, so a test runs on instead of blocking.
 */
#include "scriptedmessages.h"

namespace larkspan::testsupport {

int ScriptedMessages::messageBox(const QString &prompt, int style, const QString &title)
{
    shown << Shown{style, title, prompt, {}};
    // The low three bits select the buttons, so style 36 (32 + 4) gives buttons 4. Only OkOnly
    // returns Ok without using whileAsking or the queue.
    const int buttons = style & 7;
    if (buttons == OkOnly)
        return Ok;
    // whileAsking runs before the answer is dequeued, and only for boxes that offer a choice.
    if (whileAsking)
        whileAsking(prompt);
    if (answers.empty()) {
        unexpected << prompt;
        return Cancel;
    }
    const int a = answers.front();
    answers.pop_front();
    return a;
}

// A queued nullopt is a scripted cancel and is not recorded. An empty queue also returns nullopt
// but is logged as unexpected.
std::optional<QString> ScriptedMessages::nextText(const QString &prompt)
{
    if (texts.empty()) {
        unexpected << prompt;
        return std::nullopt;
    }
    auto t = texts.front();
    texts.pop_front();
    return t;
}

std::optional<QString> ScriptedMessages::inputBox(const QString &prompt, const QString &title, const QString &)
{
    shown << Shown{-1, title, prompt, {}};
    return nextText(prompt);
}

std::optional<QString> ScriptedMessages::openFileName(const QString &title, const QString &, const QString &)
{
    shown << Shown{-2, title, QString(), {}};
    return nextText(title);
}

std::optional<QStringList> ScriptedMessages::openFileNames(const QString &title, const QString &, const QString &)
{
    shown << Shown{-2, title, QString(), {}};
    if (fileLists.empty()) {
        unexpected << title;
        return std::nullopt;
    }
    auto t = fileLists.front();
    fileLists.pop_front();
    return t;
}

std::optional<QString> ScriptedMessages::saveFileName(const QString &title, const QString &, const QString &)
{
    shown << Shown{-3, title, QString(), {}};
    return nextText(title);
}

std::optional<QString> ScriptedMessages::folderName(const QString &title, const QString &,
                                                    const QString &helpAddress)
{
    shown << Shown{-4, title, QString(), helpAddress};
    return nextText(title);
}

void ScriptedMessages::showHelp(const QString &url)
{
    helpUrls << url;
}

QStringList ScriptedMessages::shownTexts() const
{
    QStringList out;
    for (const auto &s : shown)
        out << s.text;
    return out;
}

QStringList ScriptedMessages::shownTitles() const
{
    QStringList out;
    for (const auto &s : shown)
        out << s.title;
    return out;
}

// The answer queues are left as they are, so unused scripted replies carry into the next step.
void ScriptedMessages::clear()
{
    shown.clear();
    unexpected.clear();
    helpUrls.clear();
}

} // namespace larkspan::testsupport

#include <QPrinter>

namespace larkspan::testsupport {

int ScriptedMessages::printDialog(QPrinter *printer, bool &selectionOnly)
{
    shown << Shown{-5, QStringLiteral("Print"), QString(), {}};
    int answer = Ok;
    if (!printAnswers.empty()) {
        answer = printAnswers.front();
        printAnswers.pop_front();
    } else {
        unexpected << QStringLiteral("Print");
        answer = Cancel;
    }
    // Any answer other than Ok returns Cancel and leaves the printer and selectionOnly untouched.
    if (answer != Ok)
        return Cancel;
    // Output goes to a PDF file only when a printer is given and a file is scripted. selectionOnly
    // keeps the caller's value unless printSelectionOnly is set.
    if (printer && !printToFile.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printToFile);
    }
    if (printSelectionOnly)
        selectionOnly = *printSelectionOnly;
    return Ok;
}

} // namespace larkspan::testsupport
