/*
 * Thin wrappers over MessageService::messageBox that pick a box by OR-ing one Style icon value
 * with one button-set value, turn the answers of question boxes into the codes callers expect, and
 * build the texts of argument errors and error reports. reportError first logs the error to the
 * datastore category and then shows the critical report box. An out-of-memory error takes a
 * logging path that builds its line on the stack instead of going through the logger's stream.
 */
#include "msgutil.h"

#include <QLoggingCategory>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

Q_LOGGING_CATEGORY(lcDatastore, "larkspan.datastore")

namespace larkspan::datastore {

void showInfoMessage(MessageService &messages, const QString &prompt, const QString &title)
{
    messages.messageBox(prompt, MessageService::Information | MessageService::OkOnly, title);
}

void showCriticalMessage(MessageService &messages, const QString &prompt, const QString &title)
{
    messages.messageBox(prompt, MessageService::Critical | MessageService::OkOnly, title);
}

void showExclamationMessage(MessageService &messages, const QString &prompt, const QString &title)
{
    messages.messageBox(prompt, MessageService::Exclamation | MessageService::OkOnly, title);
}

int askYesNo(MessageService &messages, const QString &prompt, const QString &title)
{
    // Question (32) OR-ed with YesNo (4) gives style 36; any answer but Yes, even an unexpected
    // code from a scripted service, comes back as No.
    const int answer = messages.messageBox(prompt, MessageService::Question | MessageService::YesNo, title);
    // A Yes/No box has no way out but its two buttons.
    return answer == MessageService::Yes ? MessageService::Yes : MessageService::No;
}

int askYesNoCancel(MessageService &messages, const QString &prompt, const QString &title)
{
    const int answer = messages.messageBox(prompt, MessageService::Question | MessageService::YesNoCancel, title);
    // Anything that is neither Yes nor No, such as Escape or a code the service should not give,
    // becomes Cancel.
    if (answer == MessageService::Yes || answer == MessageService::No)
        return answer;
    return MessageService::Cancel;
}

void showErrorMessage(MessageService &messages, const QString &prompt)
{
    showCriticalMessage(messages, prompt, ErrorTitle);
}

QString argumentErrorText(const QString &functionName, const QString &argumentName, int value,
                          const QString &correctValues)
{
    // The value appears as a decimal number, and each part is set off by an empty line made of two
    // CrLf pairs.
    return QStringLiteral("You have provided '") + QString::number(value) + QStringLiteral("' as the argument '")
        + argumentName + QStringLiteral("' for the function '") + functionName + QStringLiteral("' It is not correct.")
        + CrLf + CrLf + QStringLiteral("The correct values are:") + CrLf + CrLf + correctValues + CrLf + CrLf
        + QStringLiteral("Please type a correct value for this argument.");
}

void showArgumentError(MessageService &messages, const QString &functionName, const QString &argumentName,
                       int value, const QString &correctValues, const QString &title)
{
    showCriticalMessage(messages, argumentErrorText(functionName, argumentName, value, correctValues), title);
}

QString errorReportText(int code, const Error &error)
{
    // Each section of the report is followed by an empty line, except the last one.
    const QString gap = CrLf + CrLf;
    return QStringLiteral("An error has occurred.") + gap
        + QStringLiteral("BVQ Error Code: ") + QString::number(code) + gap
        + QStringLiteral("Error Number: ") + QString::number(error.number) + gap
        + QStringLiteral("Error Description: ") + error.description + gap
        + QStringLiteral("Please write down the BVQ error code, error number, error description, the situation "
                         "under which the error occurred, and report to Brevmoor for support.") + gap
        + QStringLiteral("Email: ") + SupportEmail + gap
        + QStringLiteral("Web: ") + SupportWeb;
}

namespace {

// The log line of a failed allocation, made on the stack and written as it
// is: the logger's own text would take memory, and a failure to get it
// inside the logger ends the program.
void logOutOfMemory(int code)
{
    // Checked first, so nothing is formatted when warnings of the category are switched off.
    if (!lcDatastore().isWarningEnabled())
        return;
    char line[80];
    // snprintf cuts the line to fit the buffer but returns the length it would have needed, so the
    // write below is capped at the characters actually stored, at most 79.
    const int length = std::snprintf(line, sizeof line, "%s: error %d %d out of memory\n",
                                     lcDatastore().categoryName(), code, -SQLITE_NOMEM);
    // A negative length means formatting failed, and nothing is written then.
    if (length > 0)
        (void)!::write(STDERR_FILENO, line, std::min(static_cast<size_t>(length), sizeof line - 1));
}

} // namespace

void reportError(MessageService &messages, int code, const Error &error)
{
    // Only an error number equal to the negated SQLITE_NOMEM code takes the allocation-free path;
    // every other number goes to qCWarning.
    if (error.number == -SQLITE_NOMEM)
        logOutOfMemory(code);
    else
        qCWarning(lcDatastore).noquote() << "error" << code << error.number << error.description;
    // The box is shown after the log line, whatever the error number, and always under ErrorTitle
    // rather than a caller's title.
    messages.messageBox(errorReportText(code, error), MessageService::Critical | MessageService::OkOnly, ErrorTitle);
}

} // namespace larkspan::datastore
