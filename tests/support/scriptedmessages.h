#pragma once

#include "datastore/messageservice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace larkspan::testsupport {

// The test double of the message service: records every box and answers
// from queues. An unscripted question answers Cancel and is recorded as
// unexpected, so no test can block.
class ScriptedMessages final : public datastore::MessageService
{
public:
    struct Shown
    {
        int style = 0;
        QString title;
        QString text;
        QString help;   // a picker's help page
    };

    std::deque<int> answers;                       // replies to questions (6, 7, 2, 1)
    std::deque<std::optional<QString>> texts;      // replies to input boxes and pickers
    std::deque<std::optional<QStringList>> fileLists;
    std::deque<int> printAnswers;                  // replies to the print dialog
    QString printToFile;                           // PDF file the print dialog chooses
    std::optional<bool> printSelectionOnly;        // the range the print dialog chooses
    QList<Shown> shown;                            // every box, in order
    QStringList unexpected;                        // prompts nobody scripted an answer for
    QStringList helpUrls;                          // pages the help viewer was asked for
    // Runs while a question is open, before it is answered (what the user
    // or another program does meanwhile).
    std::function<void(const QString &prompt)> whileAsking;

    int messageBox(const QString &prompt, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title, const QString &initial) override;
    std::optional<QString> openFileName(const QString &title, const QString &folder, const QString &filter) override;
    std::optional<QStringList> openFileNames(const QString &title, const QString &folder,
                                             const QString &filter) override;
    std::optional<QString> saveFileName(const QString &title, const QString &proposed, const QString &filter) override;
    std::optional<QString> folderName(const QString &title, const QString &folder,
                                      const QString &helpAddress) override;
    int printDialog(QPrinter *printer, bool &selectionOnly) override;
    void showHelp(const QString &url) override;

    QStringList shownTexts() const;
    QStringList shownTitles() const;
    const Shown &last() const { return shown.constLast(); }
    void clear();

private:
    std::optional<QString> nextText(const QString &prompt);
};

} // namespace larkspan::testsupport
