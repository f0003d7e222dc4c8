#pragma once

#include "datastore/messageservice.h"

#include <QList>
#include <QString>

namespace larkspan::bench {

// The message service of a run without a user: every box is recorded and
// answered at once (OK for a plain box; a question takes the first of
// `answers`, Cancel when none is left), every picker and input box is
// cancelled. The benchmark reads the record to tell a
// success from a reported failure.
class NullMessages final : public datastore::MessageService
{
public:
    struct Box
    {
        int style = 0;
        QString title;
        QString text;
    };

    QList<Box> shown;
    QList<int> answers;

    int messageBox(const QString &prompt, int style, const QString &title) override;
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFileName(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QStringList> openFileNames(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    std::optional<QString> saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> folderName(const QString &, const QString &, const QString &) override { return {}; }
    int printDialog(QPrinter *, bool &) override { return Cancel; }
    void showHelp(const QString &) override {}

    // The first error report shown since the last clear(), or the empty text.
    QString firstError() const;
    void clear() { shown.clear(); }
};

} // namespace larkspan::bench
