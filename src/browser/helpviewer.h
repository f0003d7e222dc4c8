#pragma once

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <functional>

class QTextBrowser;
class QToolButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {

// The help pages: one page, "help/default.htm" in the program's folder, with
// one anchor per topic.
inline const QString HelpPage = QStringLiteral("/help/default.htm");

// The address of a topic: the program's folder + "/help/default.htm", then
// "#" + the anchor; an empty anchor is the start page (no "#").
QString helpAddress(const QString &programFolder, const QString &anchor);

// Opens the help at the anchor (the start page for an empty one) through the
// message service, whose help viewer shows it.
void showHelp(const datastore::Library &lib, const QString &anchor);

// F1 released in the window or in any of its controls opens the anchor. The
// key acts on release so that holding it down opens the page once.
void installHelpKey(QWidget &window, const datastore::Library &lib, const QString &anchor);
// The same for a window that opens its help itself.
void installHelpKey(QWidget &window, std::function<void()> openHelp);

// `fHelp`: the program's own small help window over a QTextBrowser. One
// window serves every request: a request while it is open (even minimised
// or behind other windows) brings it back at the new topic, and closing it
// only hides it, so the next F1 shows it again.
class HelpViewer final : public QWidget
{
    Q_OBJECT

public:
    // besideExecutable: where the build puts the help pages. The program's
    // folder (LARKSPAN_HOME) may hold only the library: a page missing there
    // is looked for in this folder.
    explicit HelpViewer(QWidget *parent = nullptr,
                        QString besideExecutable = QCoreApplication::applicationDirPath());

    // Shows the page at an address made by helpAddress.
    void open(const QString &address);

    QTextBrowser *browser() const { return m_browser; }

private:
    void showTopic();

    QTextBrowser *m_browser;
    QToolButton *m_back;
    QToolButton *m_forward;
    QString m_startPage;
    QString m_besideExecutable;
};

} // namespace larkspan::browser
