#include "qtmessageservice.h"

#include "browser/helpviewer.h"
#include "browser/windowplace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace larkspan::app {

QWidget *QtMessageService::owner()
{
    return browser::askingWindow(m_parent);
}

namespace {

// The width a window needs to show the whole title in the window manager's
// bold title font, with room for the window's icon and three buttons (each
// about a line and a half wide with its padding) and the title's own margins.
int titledWidth(const QString &title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + 8 * metrics.height();
}

// A message box as wide as its whole title needs: beside the title the
// window manager draws an icon and its buttons, and it cuts a title that
// does not fit ("Add Or ... fy Code").
class TitledBox final : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    // Before it shows: its own layout is as wide as the whole title needs,
    // so that Qt gives it that width as it shows it and nothing resizes it
    // once the window manager has it, and it is centred over its window.
    // (A resize then carries the place Qt knows at that moment, which may
    // be one the window manager only passed through: a box that came right
    // after another one now and then went to the screen's top left.)
    void placeOverOwner()
    {
        if (auto *buttons = findChild<QDialogButtonBox *>(QStringLiteral("qt_msgbox_buttonbox"))) {
            const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
            buttons->setMinimumWidth(titledWidth(windowTitle()) - margins.left() - margins.right());
        }
        adjustSize();
        browser::centerOverOwner(*this);
        browser::placeOnScreen(*this);
    }

private:
    // A word wider than the widest box (a name of 255 characters) is broken
    // anywhere, but the text keeps the height of its lines as broken at
    // blanks only, and the lines past that height were cut off: the text is
    // given the height of its lines as drawn.
    void fitBrokenWords()
    {
        auto *text = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!text)
            return;
        const QRect room = text->contentsRect();
        const int needed = text->fontMetrics()
                               .boundingRect(QRect(0, 0, room.width(), QWIDGETSIZE_MAX), Qt::TextWrapAnywhere,
                                             text->text())
                               .height();
        if (needed > room.height())
            text->setMinimumHeight(text->height() - room.height() + needed);
    }

protected:
    bool event(QEvent *event) override
    {
        // The box fits itself to its text when it shows and at every layout
        // request; it is widened after that.
        const bool handled = QMessageBox::event(event);
        if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
            const int wide = titledWidth(windowTitle());
            if (width() < wide) {
                QLayout *box = layout();
                setFixedSize(wide, box && box->hasHeightForWidth() ? box->totalHeightForWidth(wide) : height());
            }
            fitBrokenWords();
        }
        // Qt centres the box over its window, and a box wider than that
        // window (as wide as a box gets) may cross the screen's edge.
        if (event->type() == QEvent::Show)
            browser::placeOnScreen(*this);
        return handled;
    }
};

} // namespace

int QtMessageService::messageBox(const QString &prompt, int style, const QString &title)
{
    const browser::ModalReturn asking(owner());
    TitledBox box(asking.window());
    box.setWindowTitle(title);
    box.setText(prompt);
    switch (style & 0x70) {
    case Critical: box.setIcon(QMessageBox::Critical); break;
    case Question: box.setIcon(QMessageBox::Question); break;
    case Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Information: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    switch (style & 7) {
    case YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    box.placeOverOwner();
    const int result = box.exec();
    switch (result) {
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Ok: return Ok;
    default: return Cancel;
    }
}

std::optional<QString> QtMessageService::inputBox(const QString &prompt, const QString &title, const QString &initial)
{
    bool ok = false;
    const browser::ModalReturn asking(owner());
    const QString text = QInputDialog::getText(asking.window(), title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtMessageService::openFileName(const QString &title, const QString &folder,
                                                      const QString &filter)
{
    const browser::ModalReturn asking(owner());
    const QString name = QFileDialog::getOpenFileName(asking.window(), title, folder, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QStringList> QtMessageService::openFileNames(const QString &title, const QString &folder,
                                                           const QString &filter)
{
    const browser::ModalReturn asking(owner());
    const QStringList names = QFileDialog::getOpenFileNames(asking.window(), title, folder, filter);
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

std::optional<QString> QtMessageService::saveFileName(const QString &title, const QString &proposed,
                                                      const QString &filter)
{
    const browser::ModalReturn asking(owner());
    const QString name = QFileDialog::getSaveFileName(asking.window(), title, proposed, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtMessageService::folderName(const QString &title, const QString &folder,
                                                    const QString &helpAddress)
{
    const browser::ModalReturn asking(owner());
    QFileDialog picker(asking.window(), title, folder);
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly);
    if (!helpAddress.isEmpty()) {
        // F1 reaches the picker's own controls only in Qt's picker.
        picker.setOption(QFileDialog::DontUseNativeDialog);
        browser::installHelpKey(picker, [this, helpAddress] { showHelp(helpAddress); });
    }
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return std::nullopt;
    const QString name = picker.selectedFiles().constFirst();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

int QtMessageService::printDialog(QPrinter *printer, bool &selectionOnly)
{
    const browser::ModalReturn asking(owner());
    QPrintDialog dialog(printer, asking.window());
    if (selectionOnly) {
        dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
        printer->setPrintRange(QPrinter::Selection);
    }
    if (dialog.exec() != QDialog::Accepted)
        return Cancel;
    selectionOnly = printer->printRange() == QPrinter::Selection;
    return Ok;
}

void QtMessageService::showHelp(const QString &url)
{
    if (helpViewer)
        helpViewer(url);
    else
        QDesktopServices::openUrl(QUrl(url));
}

} // namespace larkspan::app
