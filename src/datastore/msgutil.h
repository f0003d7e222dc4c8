#pragma once

#include "messageservice.h"
#include "result.h"

#include <QString>

namespace larkspan::datastore {

// The program's message vocabulary.
inline const QString InfoTitle = QStringLiteral("Larkspan Information");
inline const QString QuestionTitle = QStringLiteral("Larkspan Question");
inline const QString ErrorTitle = QStringLiteral("Larkspan Error Message");
inline const QString PlainTitle = QStringLiteral("Larkspan");

inline const QString CrLf = QStringLiteral("\r\n");

// Support contact shown at the end of every error report.
inline const QString SupportEmail = QStringLiteral("support@brevmoor.example");
inline const QString SupportWeb = QStringLiteral("https://brevmoor.example/support");

void showInfoMessage(MessageService &messages, const QString &prompt, const QString &title);
void showCriticalMessage(MessageService &messages, const QString &prompt, const QString &title);
void showExclamationMessage(MessageService &messages, const QString &prompt, const QString &title);
int askYesNo(MessageService &messages, const QString &prompt, const QString &title);        // 6 or 7
int askYesNoCancel(MessageService &messages, const QString &prompt, const QString &title);  // 6, 7 or 2
void showErrorMessage(MessageService &messages, const QString &prompt);
void showArgumentError(MessageService &messages, const QString &functionName, const QString &argumentName,
                       int value, const QString &correctValues, const QString &title);

// The text of the error report for a full code (10001 to 11191, or 20000).
QString errorReportText(int code, const Error &error);
QString argumentErrorText(const QString &functionName, const QString &argumentName, int value,
                          const QString &correctValues);

// The critical "Larkspan Error Message" box. `code` is the full code as the
// report shows it: 10839, never 839.
void reportError(MessageService &messages, int code, const Error &error);

} // namespace larkspan::datastore
