#include "qtmessageservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace larkspan::app {

QWidget *QtMessageService::owner()
{
    QWidget *asking = QApplication::activeModalWidget();
    if (!asking)
        asking = QApplication::activeWindow();
    // Right after a box closes no window is active until the window manager
    // has given the focus back: the window that owned that box asks again.
    if (!asking || !asking->isVisible())
        asking = m_lastOwner && m_lastOwner->isVisible() ? m_lastOwner.data() : m_parent;
    m_lastOwner = asking;
    return asking;
}

int QtMessageService::messageBox(const QString &prompt, int style, const QString &title)
{
    QWidget *asking = owner();
    QMessageBox box(asking);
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
    const int result = box.exec();
    // The asking window keeps its place in front of the others.
    if (asking && asking->isVisible()) {
        asking->raise();
        asking->activateWindow();
    }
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
    const QString text = QInputDialog::getText(owner(), title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtMessageService::openFileName(const QString &title, const QString &folder,
                                                      const QString &filter)
{
    const QString name = QFileDialog::getOpenFileName(owner(), title, folder, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QStringList> QtMessageService::openFileNames(const QString &title, const QString &folder,
                                                           const QString &filter)
{
    const QStringList names = QFileDialog::getOpenFileNames(owner(), title, folder, filter);
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

std::optional<QString> QtMessageService::saveFileName(const QString &title, const QString &proposed,
                                                      const QString &filter)
{
    const QString name = QFileDialog::getSaveFileName(owner(), title, proposed, filter);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtMessageService::folderName(const QString &title, const QString &folder)
{
    const QString name = QFileDialog::getExistingDirectory(owner(), title, folder);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

int QtMessageService::printDialog(QPrinter *printer, bool &selectionOnly)
{
    QPrintDialog dialog(printer, owner());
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
