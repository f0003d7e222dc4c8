#include "helpviewer.h"

#include "windowplace.h"

#include "datastore/library.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace larkspan::browser {

QString helpAddress(const QString &programFolder, const QString &anchor)
{
    QString address = QDir::toNativeSeparators(programFolder + HelpPage);
    if (!anchor.isEmpty())
        address += u'#' + anchor;
    return address;
}

void showHelp(const datastore::Library &lib, const QString &anchor)
{
    lib.messages().showHelp(helpAddress(lib.folder(), anchor));
}

namespace {

// The file of a help address, without its anchor; when it is missing, the
// help page in besideExecutable, if that one is there.
QString helpPagePath(const QString &address, const QString &besideExecutable)
{
    const qsizetype hash = address.indexOf(u'#');
    const QString path = QDir::fromNativeSeparators(hash < 0 ? address : address.left(hash));
    if (QFileInfo::exists(path) || besideExecutable.isEmpty())
        return path;
    const QString beside = QDir::fromNativeSeparators(besideExecutable + HelpPage);
    return QFileInfo::exists(beside) ? beside : path;
}

class HelpKeyFilter final : public QObject
{
public:
    HelpKeyFilter(std::function<void()> openHelp, QObject *parent) : QObject(parent), m_openHelp(std::move(openHelp))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_F1 && !key->isAutoRepeat()) {
                m_openHelp();
                return true;   // handled once, not again by the control's parents
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_openHelp;
};

} // namespace

void installHelpKey(QWidget &window, const datastore::Library &lib, const QString &anchor)
{
    installHelpKey(window, [&lib, anchor] { showHelp(lib, anchor); });
}

void installHelpKey(QWidget &window, std::function<void()> openHelp)
{
    // The key release goes to the control with the focus; a control that
    // takes it for itself would keep it from the window, so every control
    // watches for it.
    auto *filter = new HelpKeyFilter(std::move(openHelp), &window);
    window.installEventFilter(filter);
    for (QWidget *control : window.findChildren<QWidget *>())
        control->installEventFilter(filter);
}

HelpViewer::HelpViewer(QWidget *parent, QString besideExecutable)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
    , m_back(new QToolButton(this))
    , m_forward(new QToolButton(this))
    , m_besideExecutable(std::move(besideExecutable))
{
    setObjectName(QStringLiteral("fHelp"));
    setWindowTitle(QStringLiteral("Larkspan Help"));
    // An open help window must not keep the program running after the main
    // window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);

    m_browser->setObjectName(QStringLiteral("txtHelp"));
    m_browser->setOpenExternalLinks(true);
    m_browser->document()->setDocumentMargin(10);
    m_back->setObjectName(QStringLiteral("cmdBack"));
    m_back->setText(QStringLiteral("&Back"));
    m_back->setEnabled(false);
    m_forward->setObjectName(QStringLiteral("cmdForward"));
    m_forward->setText(QStringLiteral("&Forward"));
    m_forward->setEnabled(false);
    auto *contents = new QToolButton(this);
    contents->setObjectName(QStringLiteral("cmdContents"));
    contents->setText(QStringLiteral("&Contents"));

    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(contents, &QToolButton::clicked, this, [this] {
        if (!m_startPage.isEmpty())
            m_browser->setSource(QUrl::fromLocalFile(m_startPage));
    });

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 0);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addWidget(contents);
    bar->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);
    resize(640, 720);
}

void HelpViewer::open(const QString &address)
{
    const qsizetype hash = address.indexOf(u'#');
    const QString path = helpPagePath(address, m_besideExecutable);
    const QString anchor = hash < 0 ? QString() : address.mid(hash + 1);
    if (QFileInfo::exists(path)) {
        m_startPage = path;
        QUrl url = QUrl::fromLocalFile(path);
        if (!anchor.isEmpty())
            url.setFragment(anchor);
        m_browser->setSource(url);
        if (anchor.isEmpty())
            m_browser->verticalScrollBar()->setValue(0);
    } else {
        m_browser->setHtml(QStringLiteral("<p>The help page <b>%1</b> could not be found.</p>")
                               .arg(QDir::toNativeSeparators(path).toHtmlEscaped()));
    }
    showTopic();
}

void HelpViewer::showTopic()
{
    // A dialog running modally blocks every other window of the program;
    // the help asked for from inside it must still be readable, so the
    // window is made the dialog's own while the dialog runs.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this && modal->windowHandle()) {
        create();
        if (QWindow *own = windowHandle())
            own->setTransientParent(modal->windowHandle());
    }
    setWindowState(windowState() & ~Qt::WindowMinimized);
    if (!isVisible())
        placeOnScreen(*this);
    show();
    raise();
    activateWindow();
}

} // namespace larkspan::browser
