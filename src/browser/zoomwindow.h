#pragma once

#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QSize>

class QLabel;
class QPushButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {

class MainWindow;
class MenuTree;
class PageView;
class WindowRegistry;

inline const QString ZoomWindowName = QStringLiteral("fZoom");

// Where the zoom window's text box and Close button go for a window of the
// given client size, all in twips. A window 1380 twips wide or less keeps
// the box's width and the button's left; one 1800 twips high or less keeps
// the box's height and the button's top. The box's left and top and the
// label never move.
struct ZoomLayout
{
    QRect text;
    QRect close;
};
ZoomLayout zoomLayout(QSize windowTwips, ZoomLayout current);

// A dialog's text box in the stored form of its text (CR LF line ends), and
// the text written back into it. A box whose text already reads as the
// given one is left untouched, so handing back an unchanged text neither
// rewrites the box nor marks it changed. A plain text box given a text too
// long to show whole (ShownTextLimit) shows its first part read-only under
// a notice and gives back the whole text it was given.
QString textBoxText(const QWidget &box);
void writeTextBox(QWidget &box, const QString &stored);

// `fZoom`: a long text of the class and procedure dialogs, maximised and
// modal, read-only with the page's keys, the zoom pop-up menu and find. Closing
// it writes the text back into the dialog's text box exactly as it was
// given (CR LF kept) and unloads the window.
class ZoomWindow final : public QDialog
{
    Q_OBJECT

public:
    ZoomWindow(const datastore::Library &lib, MenuTree &menus, WindowRegistry &registry, QWidget *parent = nullptr);

    void setLabel(const QString &caption);
    // The text as the dialog stores it.
    void setText(const QString &text);
    QString text() const;
    // The dialog's text box that gets the text back when the window closes.
    void setSourceTextBox(QWidget *box) { m_source = box; }

    PageView *content() const { return m_content; }

    void done(int result) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void writeBack();

    const datastore::Library &m_lib;
    MenuTree &m_menus;
    WindowRegistry &m_registry;
    QLabel *m_label;
    PageView *m_content;
    QPushButton *m_close;
    QPointer<QWidget> m_source;
    bool m_writtenBack = false;
};

// Registers `fZoom` with the main window's registry.
void registerZoomWindow(MainWindow &main, const datastore::Library &lib);

// The zoom buttons' opening road: the opener hides, the window shows `text`
// maximised and modal under `caption` and `label`, writes it back into `box`
// when it closes, and the opener shows again.
void zoomTextBox(WindowRegistry &registry, QWidget &opener, QWidget &box, const QString &caption,
                 const QString &label, const QString &text);

} // namespace larkspan::browser
