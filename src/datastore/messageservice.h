#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QPrinter;

namespace larkspan::datastore {

// Everything modal goes through this one interface: message boxes, input
// boxes, file and folder pickers, the print dialog and the help viewer. The
// program installs the Qt implementation; tests install a scripted one. It
// speaks QString only, so the UI-free core can hold a reference to it.
class MessageService
{
public:
    // Answer codes, as the message routines hand them back.
    enum Answer : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

    // Style values of a message box: one icon plus one button set.
    enum Style : int {
        OkOnly = 0,
        OkCancel = 1,
        YesNoCancel = 3,
        YesNo = 4,
        Critical = 16,
        Question = 32,
        Exclamation = 48,
        Information = 64,
    };

    virtual ~MessageService() = default;

    // A modal message box; returns one of the Answer codes. A Yes/No/Cancel
    // box closed with Escape answers Cancel.
    virtual int messageBox(const QString &prompt, int style, const QString &title) = 0;

    // An input box; nullopt when the user cancels.
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                            const QString &initial) = 0;

    virtual std::optional<QString> openFileName(const QString &title, const QString &folder,
                                                const QString &filter) = 0;
    virtual std::optional<QStringList> openFileNames(const QString &title, const QString &folder,
                                                     const QString &filter) = 0;
    virtual std::optional<QString> saveFileName(const QString &title, const QString &proposed,
                                                const QString &filter) = 0;
    // helpAddress: the help page F1 opens while the picker shows ("" for none).
    virtual std::optional<QString> folderName(const QString &title, const QString &folder,
                                              const QString &helpAddress) = 0;

    // The print dialog on the given printer. `selectionOnly` comes in as "the
    // page has a selection" and goes out as the user's choice of range.
    // Returns Ok or Cancel.
    virtual int printDialog(QPrinter *printer, bool &selectionOnly) = 0;

    // Opens the help viewer at a page URL (with an anchor, if any).
    virtual void showHelp(const QString &url) = 0;
};

} // namespace larkspan::datastore
