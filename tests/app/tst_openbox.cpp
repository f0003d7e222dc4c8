// The program's windows under a real window manager: the test starts its own
// virtual X server (Xvfb, one screen of 1600 x 1000) with openbox, as a
// user's desktop runs, and reads what the window manager did from the X
// server itself:
// which window is in front with the focus after the boxes and dialogs an
// editor opened, where windows open, and whether a box's title shows whole.
//
// Pictures of what the tests saw are written to LARKSPAN_SHOTS when it names
// a folder.
#include "../browser/commandfixture.h"
#include "otherprogram.h"

#include "app/qtmessageservice.h"
#include "browser/helpviewer.h"
#include "browser/progresswindow.h"
#include "datastore/languages.h"
#include "editing/applicationeditor.h"
#include "editing/classeditor.h"
#include "editing/codeeditor.h"
#include "editing/editingwindows.h"
#include "editing/keywordsdialog.h"
#include "importexport/exportdialog.h"
#include "importexport/importdialog.h"
#include "importexport/importexportwindows.h"
#include "importexport/road/importroad.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <utility>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace larkspan;
using namespace larkspan::testsupport;

namespace {

const QRect Screen(0, 0, 1600, 1000);

// ---- the X server and the window manager ------------------------------------

// Starts a program of the session; it ends with the test, even when the
// test does not get to end it.
pid_t spawn(const QStringList &command)
{
    std::vector<QByteArray> args;
    for (const QString &a : command)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
        _exit(1);
    // Their chatter stays out of the test's output.
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execvp(argv.front(), argv.data());
    _exit(127);
}

QString output(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(5000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A display of the test's own: Xvfb on a free display number, openbox with
// its system configuration.
class XSession
{
public:
    bool start(QString &problem)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            problem = QStringLiteral("no pipe");
            return false;
        }
        m_server = spawn({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), QString::number(fds[1]),
                          QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        close(fds[1]);
        if (m_server < 0) {
            close(fds[0]);
            problem = QStringLiteral("Xvfb could not be started (Debian package xvfb)");
            return false;
        }
        char number[16] = {};
        FILE *in = fdopen(fds[0], "r");
        const bool told = in && fgets(number, sizeof number, in);
        if (in)
            fclose(in);
        if (!told) {
            problem = QStringLiteral("Xvfb named no display (Debian package xvfb)");
            return false;
        }
        qputenv("DISPLAY", ":" + QByteArray(number).trimmed());
        // The system's openbox configuration, not a user's.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        m_manager = spawn({QStringLiteral("openbox")});
        if (m_manager < 0) {
            problem = QStringLiteral("openbox could not be started (Debian package openbox)");
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (!output(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .contains(QStringLiteral("window id"))) {
            if (waited.elapsed() > 10000) {
                problem = QStringLiteral("openbox did not come up (xprop: Debian package x11-utils)");
                return false;
            }
            usleep(50000);
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        return true;
    }

    ~XSession()
    {
        for (const pid_t pid : {m_manager, m_server}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }

private:
    QTemporaryDir m_config;
    pid_t m_server = -1;
    pid_t m_manager = -1;
};

// ---- what the X server knows ------------------------------------------------

QList<WId> windowIds(const QString &property)
{
    QList<WId> ids;
    const QString text = output(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text); it.hasNext();)
        ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

// The window with the focus, as the window manager says.
WId activeWindow()
{
    const QList<WId> ids = windowIds(QStringLiteral("_NET_ACTIVE_WINDOW"));
    return ids.isEmpty() ? 0 : ids.first();
}

// True when `upper` stands above `lower` in the window manager's stack.
bool isAbove(const QWidget &upper, const QWidget &lower)
{
    const QList<WId> stack = windowIds(QStringLiteral("_NET_CLIENT_LIST_STACKING"));   // bottom first
    return stack.indexOf(upper.winId()) > stack.indexOf(lower.winId()) && stack.contains(lower.winId());
}

// The window's own area, without its frame, where the window manager put it.
QRect clientOf(const QWidget &window)
{
    const QString info = output(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())});
    const auto number = [&info](const QString &label) {
        const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(number(QStringLiteral("Absolute upper-left X")), number(QStringLiteral("Absolute upper-left Y")),
                 number(QStringLiteral("Width")), number(QStringLiteral("Height")));
}

// The window with its frame, where the window manager put it.
QRect frameOf(const QWidget &window)
{
    const QString id = QString::number(window.winId());
    const QRect inner = clientOf(window);
    const QString extents =
        output(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QStringList parts = extents.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return inner;
    return inner.marginsAdded(QMargins(parts.at(0).trimmed().toInt(), parts.at(2).trimmed().toInt(),
                                       parts.at(1).trimmed().toInt(), parts.at(3).trimmed().toInt()));
}

// The window's _NET_FRAME_EXTENTS as xprop prints them ("1, 1, 20, 5"), and
// the same set as a window manager sets them.
QString frameExtents(const QWidget &window)
{
    const QString extents = output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                                             QStringLiteral("_NET_FRAME_EXTENTS")});
    return extents.contains(u'=') ? extents.section(u'=', 1).trimmed() : QString();
}

void setFrameExtents(const QWidget &window, const QString &extents)
{
    output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("-f"),
                                     QStringLiteral("_NET_FRAME_EXTENTS"), QStringLiteral("32c"),
                                     QStringLiteral("-set"), QStringLiteral("_NET_FRAME_EXTENTS"), extents});
}

int frameTop(const QWidget &window)
{
    const QString extents = output(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()),
                                                             QStringLiteral("_NET_FRAME_EXTENTS")});
    const QStringList parts = extents.section(u'=', 1).split(u',', Qt::SkipEmptyParts);
    return parts.size() == 4 ? parts.at(2).trimmed().toInt() : 0;
}

QImage grabScreen(const QRect &area)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, area.x() - screen->geometry().x(), area.y() - screen->geometry().y(), area.width(),
                              area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void keepShot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("LARKSPAN_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + u'/' + name + QStringLiteral(".png"));
}

QString placeText(const QString &name, const QRect &frame)
{
    return name + u" at "_qs + QString::number(frame.x()) + u',' + QString::number(frame.y()) + u' '
           + QString::number(frame.width()) + u'x' + QString::number(frame.height());
}

// The share of the pixels, in percent, that two pictures of one size have
// alike, leaving out those in `skipped`; -1 when none are left.
int alikePercent(const QImage &a, const QImage &b, const QRect &skipped = QRect())
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    qint64 alike = 0;
    qint64 compared = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (skipped.contains(x, y))
                continue;
            ++compared;
            alike += a.pixel(x, y) == b.pixel(x, y) ? 1 : 0;
        }
    }
    return compared == 0 ? -1 : static_cast<int>(alike * 100 / compared);
}

void keepScreenShot(const QString &name)
{
    if (!qEnvironmentVariableIsEmpty("LARKSPAN_SHOTS"))
        keepShot(grabScreen(QRect(0, 0, 1600, 1000)), name);
}

// The pixels of a title bar that are not its background: the title's
// letters, the window's icon and its buttons. A title cut short has fewer.
int titleInk(const QImage &bar)
{
    int ink = 0;
    for (int y = 1; y < bar.height() - 1; ++y) {
        QHash<QRgb, int> counts;
        for (int x = 0; x < bar.width(); ++x)
            ++counts[bar.pixel(x, y)];
        QRgb background = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        }
        for (int x = 0; x < bar.width(); ++x) {
            const QRgb p = bar.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(background)), std::abs(qGreen(p) - qGreen(background)),
                                    std::abs(qBlue(p) - qBlue(background))});
            ink += d > 64 ? 1 : 0;
        }
    }
    return ink;
}

// Waits as a user would for the window manager to finish what it does
// after a window came or went.
void settle()
{
    QTest::qWait(400);
}

// ---- the program ------------------------------------------------------------

// The program as main() builds it, with the Qt message service and the help
// viewer, on a small library; the main window opens at `place` (pixels).
struct Program
{
    explicit Program(const QRect &place)
    {
        fillSmallLibrary(files);
        files.exec(u"UPDATE tblWindowSize SET tLeft = ?1, tTop = ?2, tWidth = ?3, tHeight = ?4, leftChildIndex = 1, "
                   "rightChildIndex = 0, leftChildWidth = 2400, fContentPos = 'left' WHERE w_hID = 1"_qs,
                   {place.x() * 15, place.y() * 15, place.width() * 15, place.height() * 15});
        messages.helpViewer = [this](const QString &address) { help.open(address); };
        lib = std::make_unique<datastore::Library>(messages, files.folder());
        main = std::make_unique<browser::MainWindow>(
            *lib, windows,
            std::vector<browser::MainWindow::WindowInstaller>{editing::registerEditingWindows,
                                                              importexport::registerImportExportWindows});
        messages.setParentWindow(main.get());
        started = main->startUp();
    }
    ~Program()
    {
        help.hide();
    }

    QAction *action(const QString &name) const { return main->menus().action(name); }

    TempLibrary files;
    app::QtMessageService messages;
    browser::HelpViewer help;
    std::unique_ptr<datastore::Library> lib;
    browser::WindowRegistry windows;
    std::unique_ptr<browser::MainWindow> main;
    bool started = false;
};

// Plays the user's part in the boxes and dialogs that come up modally, one
// step for each, after the moment a user takes to read them.
class User : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    explicit User(QList<Step> steps) : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(100);
    }

    bool done() const { return m_steps.isEmpty(); }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == m_answered || m_steps.isEmpty()) {
            m_seen.invalidate();
            return;
        }
        if (!m_seen.isValid())
            m_seen.start();
        if (m_seen.elapsed() < 300)
            return;
        m_seen.invalidate();
        m_answered = modal;
        // Played from a timer of its own: a box the step opens runs its own
        // loop there, and this timer goes on looking.
        QTimer::singleShot(0, modal, [step = m_steps.takeFirst(), modal] { step(modal); });
    }

    QList<Step> m_steps;
    QTimer m_timer;
    QElapsedTimer m_seen;
    QPointer<QWidget> m_answered;
};

// A step that answers a message box whose text holds `text` with a button.
User::Step answer(const QString &text, QMessageBox::StandardButton button)
{
    return [text, button](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY2(box && box->text().contains(text), qPrintable(box ? box->text() : modal->objectName()));
        box->button(button)->click();
    };
}

} // namespace

class tst_Openbox : public QObject
{
    Q_OBJECT

private slots:
    void editorStaysInFrontAfterItsBoxes_data();
    void editorStaysInFrontAfterItsBoxes();
    void windowsOpenOnTheScreen_data();
    void windowsOpenOnTheScreen();
    void boxTitleShowsWhole();
    void progressWindowsStayAboveTheMainWindow_data();
    void progressWindowsStayAboveTheMainWindow();
    void exportProgressIsPainted();
    void dialogsOpenWhereTheyArePlaced_data();
    void dialogsOpenWhereTheyArePlaced();
    void longNamesKeepWindowsOnTheScreen_data();
    void longNamesKeepWindowsOnTheScreen();
    void deleteQuestionShowsALongNameWhole();
    void deleteProgressIsPaintedOverItsOwner();
    void importDialogStaysAboveTheMainWindow();
    void classSaveBoxesOpenOverTheEditor_data();
    void classSaveBoxesOpenOverTheEditor();
};

// File > New > Procedure, Save without a comment: the keywords question, the
// keywords dialog and its boxes, the saved notice. Whatever the road through
// them, the editor is in front of the main window again with the focus.
void tst_Openbox::editorStaysInFrontAfterItsBoxes_data()
{
    QTest::addColumn<bool>("cancelKeywords");
    QTest::newRow("keywords saved") << false;
    QTest::newRow("keywords dialog cancelled, not saved") << true;
}

void tst_Openbox::editorStaysInFrontAfterItsBoxes()
{
    QFETCH(bool, cancelKeywords);
    Program p(QRect(40, 40, 700, 500));
    QVERIFY(p.started);
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    clickNode(*p.main, u"a2f2"_qs);
    p.action(u"mnuFileNewCode"_qs)->trigger();
    auto *editor = qobject_cast<editing::CodeEditor *>(p.windows.loaded(editing::CodeEditorName));
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->txtCodeName->setText(u"clamp"_qs);
    editor->txtCode->setPlainText(u"Sub clamp()\nEnd Sub"_qs);
    settle();
    QTRY_VERIFY(isAbove(*editor, *p.main));

    const auto keywords = [cancelKeywords](QWidget *modal) {
        auto *dialog = qobject_cast<editing::KeywordsDialog *>(modal);
        QVERIFY(dialog);
        dialog->txtKeywords->setPlainText(u"clamping"_qs);
        (cancelKeywords ? dialog->cmdCancel : dialog->cmdSave)->click();
    };
    // Saved keywords of a new procedure are stored with it: its save alone says so.
    QList<User::Step> steps{answer(u"Would you like to add keywords"_qs, QMessageBox::Yes), keywords};
    if (cancelKeywords)
        steps << answer(u"You have changed Keywords"_qs, QMessageBox::No);
    steps << answer(u"The code information has been successfully saved."_qs, QMessageBox::Ok);
    User user(steps);
    editor->cmdSave->click();
    QVERIFY(user.done());
    QCOMPARE(editor->codeID() > 0, true);
    settle();
    keepScreenShot(cancelKeywords ? u"editor-after-cancelled-keywords"_qs : u"editor-after-keywords"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(isAbove(*editor, *p.main), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), editor->winId(), 3000);
    QTRY_COMPARE(QApplication::activeWindow(), editor);
}

// The main window stands low and to the right: the import dialog, the help
// window and the import progress window open wholly on the screen. A window
// the user left wholly on it comes back where it was; one left partly off
// it comes back wholly on it. A busy window manager may publish the main
// window's frame only after the last move of it the program was told of;
// the windows opened over it still open wholly on the screen.
void tst_Openbox::windowsOpenOnTheScreen_data()
{
    QTest::addColumn<bool>("frameCameLate");
    QTest::newRow("main window framed as it was shown") << false;
    QTest::newRow("main window's frame published after its last move") << true;
}

void tst_Openbox::windowsOpenOnTheScreen()
{
    QFETCH(bool, frameCameLate);
    Program p(QRect(900, 550, 600, 400));
    QVERIFY(p.started);
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    settle();
    if (frameCameLate) {
        const QString extents = frameExtents(*p.main);
        QVERIFY(!extents.isEmpty());
        setFrameExtents(*p.main, u"0, 0, 0, 0"_qs);
        settle();
        p.main->move(p.main->pos() + QPoint(0, -1));
        QTRY_COMPARE(p.main->frameGeometry(), p.main->geometry());
        setFrameExtents(*p.main, extents);
        settle();
        QCOMPARE(frameExtents(*p.main), extents);
    }
    const auto onScreen = [](const QWidget &w) {
        const QRect frame = frameOf(w);
        return Screen.contains(frame) ? QString() : placeText(w.objectName(), frame);
    };
    QCOMPARE(onScreen(*p.main), QString());

    p.action(u"mnuFileImport"_qs)->trigger();
    QWidget *import = p.windows.loaded(importexport::ImportDialogName);
    QVERIFY(import);
    QVERIFY(QTest::qWaitForWindowExposed(import));
    settle();
    QCOMPARE(onScreen(*import), QString());

    QTest::keyRelease(import, Qt::Key_F1);
    QVERIFY(QTest::qWaitForWindowExposed(&p.help));
    settle();
    QCOMPARE(onScreen(p.help), QString());

    p.windows.open({importexport::ImportProgressName, importexport::ImportProgressCaption,
                    browser::Modality::Modeless});
    QWidget *progress = p.windows.loaded(importexport::ImportProgressName);
    QVERIFY(progress);
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    settle();
    keepScreenShot(u"windows-on-the-screen"_qs);
    QCOMPARE(onScreen(*progress), QString());
    p.windows.unload(importexport::ImportProgressName);

    // Left wholly on the screen: kept.
    p.help.move(810, 10);
    settle();
    const QPoint kept = frameOf(p.help).topLeft();
    QCOMPARE(onScreen(p.help), QString());
    p.help.hide();
    settle();
    QTest::keyRelease(import, Qt::Key_F1);
    QVERIFY(QTest::qWaitForWindowExposed(&p.help));
    settle();
    QCOMPARE(frameOf(p.help).topLeft(), kept);

    // Left partly off it, past its edge: back wholly on it.
    p.help.move(1300, 600);
    settle();
    QVERIFY(!onScreen(p.help).isEmpty());
    p.help.hide();
    settle();
    QTest::keyRelease(import, Qt::Key_F1);
    QVERIFY(QTest::qWaitForWindowExposed(&p.help));
    settle();
    keepScreenShot(u"help-back-on-the-screen"_qs);
    QCOMPARE(onScreen(p.help), QString());
    import->close();
}

// The procedure editor's empty-name check: its box's title is drawn whole,
// with as much ink as the same title on a box wide enough for any title.
void tst_Openbox::boxTitleShowsWhole()
{
    Program p(QRect(40, 40, 700, 500));
    QVERIFY(p.started);
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    p.action(u"mnuFileNewCode"_qs)->trigger();
    auto *editor = qobject_cast<editing::CodeEditor *>(p.windows.loaded(editing::CodeEditorName));
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    const QString title = u"Add Or Modify Code"_qs;

    const auto inkOfTitle = [](int &ink, const QString &shot) {
        return [&ink, shot](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowActive(box));
            settle();
            // The window manager draws the title bar when it gets to it: a
            // busy one later than the box is active (seconds later on a
            // machine whose every core is taken). Read once it is drawn and
            // stays as drawn.
            QImage bar;
            int last = -1;
            QElapsedTimer waited;
            waited.start();
            do {
                if (last >= 0)
                    QTest::qWait(100);
                const QRect frame = frameOf(*box);
                bar = grabScreen(QRect(frame.topLeft(), QSize(frame.width(), frameTop(*box))));
                last = std::exchange(ink, titleInk(bar));
            } while ((ink == 0 || ink != last) && waited.elapsed() < 20000);
            keepShot(bar, shot);
            box->button(QMessageBox::Ok)->click();
        };
    };
    int checked = 0;
    int wide = 0;
    User user({inkOfTitle(checked, u"title-of-the-name-check"_qs), inkOfTitle(wide, u"title-of-a-wide-box"_qs)});
    editor->cmdSave->click();
    p.messages.messageBox(u"A box wide enough for any title: "_qs + QString(60, u'x'), datastore::MessageService::Critical,
                          title);
    QVERIFY(user.done());
    QVERIFY(wide > 0);
    QVERIFY2(checked * 100 >= wide * 97, qPrintable(QString::number(checked) + u" < "_qs + QString::number(wide)));
}

// The progress windows of an export (the shared one) and of an import stay
// above the main window, their Cancel with them, when the user clicks the
// main window, maximised or not: the window manager raises it and gives it
// the focus.
void tst_Openbox::progressWindowsStayAboveTheMainWindow_data()
{
    QTest::addColumn<bool>("maximised");
    QTest::newRow("main window as placed") << false;
    QTest::newRow("main window maximised") << true;
}

void tst_Openbox::progressWindowsStayAboveTheMainWindow()
{
    QFETCH(bool, maximised);
    Program p(QRect(100, 100, 800, 600));
    QVERIFY(p.started);
    if (maximised)
        p.main->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    settle();
    p.main->progress().showProgressWindow(u"Exporting application"_qs);
    p.windows.open({importexport::ImportProgressName, importexport::ImportProgressCaption,
                    browser::Modality::Modeless});
    QWidget *shared = p.main->progress().loaded();
    QWidget *import = p.windows.loaded(importexport::ImportProgressName);
    QVERIFY(shared && import);
    QVERIFY(QTest::qWaitForWindowExposed(shared));
    QVERIFY(QTest::qWaitForWindowExposed(import));
    settle();
    p.main->raise();
    p.main->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), p.main->winId(), 3000);
    settle();
    keepScreenShot(maximised ? u"progress-over-maximised-main"_qs : u"progress-over-main"_qs);
    QVERIFY(isAbove(*shared, *p.main));
    QVERIFY(isAbove(*import, *p.main));
    p.windows.unload(importexport::ImportProgressName);
    p.main->progress().unloadProgressWindow();
}

// An application's export writes its files without a turn of the event
// loop: its progress window is on the screen as it draws itself (its title
// line) while they are written, not an empty frame.
void tst_Openbox::exportProgressIsPainted()
{
    Program p(QRect(100, 100, 800, 600));
    // Two classes of their own text only, each to its own file.
    p.files.exec(u"DELETE FROM tblCode WHERE classID = 2"_qs);
    p.files.exec(u"UPDATE tblClass SET classPathInApp = className || '.bas' WHERE appID = 2"_qs);
    QVERIFY(p.started);
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    clickNode(*p.main, u"a2"_qs);
    p.action(u"mnuFileExportSel"_qs)->trigger();
    auto *dialog = qobject_cast<importexport::ExportDialog *>(p.windows.loaded(importexport::ExportDialogName));
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    settle();
    QTemporaryDir out;
    dialog->setDestination(out.path());
    // Loaded beforehand, so that its bar can be watched; the export shows it.
    QWidget *progress = p.windows.window(browser::ProgressHost::WindowName);
    QVERIFY(progress);
    auto *bar = progress->findChild<QProgressBar *>(u"prgTotal"_qs);
    auto *title = progress->findChild<QLabel *>(u"lblTitle"_qs);
    QVERIFY(bar && title);
    int alike = -1;
    QObject::connect(bar, &QProgressBar::valueChanged, progress, [&] {
        if (alike >= 0)
            return;
        const QRect line(clientOf(*progress).topLeft() + title->pos(), title->size());
        keepShot(grabScreen(frameOf(*progress)), u"export-progress"_qs);
        alike = alikePercent(grabScreen(line), title->grab().toImage().convertToFormat(QImage::Format_RGB32));
    });
    User user({answer(u"The application has been successfully exported."_qs, QMessageBox::Ok)});
    QVERIFY(dialog->exportNow());
    QVERIFY(user.done());
    QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 2);
    QVERIFY2(alike >= 90, qPrintable(QString::number(alike) + u"% of the title line on the screen"_qs));
}

// Dialogs open where the placement puts their frames, title bar included:
// centred over a main window at the top of the screen or low on it they
// would cross its edge, so they stand right at it, wholly on the screen.
void tst_Openbox::dialogsOpenWhereTheyArePlaced_data()
{
    QTest::addColumn<QRect>("mainWindow");
    QTest::addColumn<bool>("low");
    QTest::newRow("main window low on the screen") << QRect(100, 700, 900, 250) << true;
    QTest::newRow("main window at the top of the screen") << QRect(100, 20, 900, 250) << false;
}

void tst_Openbox::dialogsOpenWhereTheyArePlaced()
{
    QFETCH(QRect, mainWindow);
    QFETCH(bool, low);
    Program p(mainWindow);
    QVERIFY(p.started);
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    settle();
    for (const QString &name : {editing::CodeEditorName, editing::ClassEditorName, editing::ApplicationEditorName,
                                importexport::ImportDialogName}) {
        QVERIFY(p.windows.open({name, QString(), browser::Modality::Modeless}));
        QWidget *w = p.windows.loaded(name);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        settle();
        const QRect frame = frameOf(*w);
        keepScreenShot(u"placed-"_qs + name + (low ? u"-low"_qs : u"-high"_qs));
        QVERIFY2(Screen.contains(frame), qPrintable(placeText(name, frame)));
        // A frame without the bottom edge of a window that can be resized is a few pixels shorter.
        QVERIFY2(low ? frame.bottom() >= Screen.bottom() - 4 : frame.top() == Screen.top(),
                 qPrintable(placeText(name, frame)));
        p.windows.unload(name);
        settle();
    }
}

// A name as long as a name may be, without a blank where it could wrap.
QString longName(const QString &start)
{
    QString name = start;
    while (name.size() < 255)
        name += u"Wide"_qs;
    return name.left(255);
}

void giveLongNames(TempLibrary &files)
{
    files.exec(u"UPDATE tblApplication SET appName = ?1 WHERE appID = 2"_qs, {longName(u"Alpha"_qs)});
    files.exec(u"UPDATE tblClass SET className = ?1 WHERE classID = 2"_qs, {longName(u"Parser"_qs)});
}

// An application and a class named by 255 characters: the windows that
// show their names open wholly on the screen, every button in sight, and a
// label too narrow for the name shows it cut short, whole in its tool tip.
void tst_Openbox::longNamesKeepWindowsOnTheScreen_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("window");
    QTest::newRow("Add New Procedure") << u"mnuClassHideAdd"_qs << editing::CodeEditorName;
    QTest::newRow("Edit Class") << u"mnuEditClass"_qs << editing::ClassEditorName;
    QTest::newRow("Export Selected Content") << u"mnuFileExportSel"_qs << importexport::ExportDialogName;
}

void tst_Openbox::longNamesKeepWindowsOnTheScreen()
{
    QFETCH(QString, command);
    QFETCH(QString, window);
    Program p(QRect(100, 100, 800, 600));
    giveLongNames(p.files);
    QVERIFY(p.started);
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    clickNode(*p.main, u"a2f2"_qs);
    p.action(command)->trigger();
    QWidget *w = p.windows.loaded(window);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    settle();
    keepScreenShot(u"long-names-"_qs + window);
    const QRect frame = frameOf(*w);
    QVERIFY2(Screen.contains(frame), qPrintable(placeText(window, frame)));
    for (const QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        const QRect place(b->mapToGlobal(QPoint(0, 0)), b->size());
        QVERIFY2(b->isHidden() || Screen.contains(place), qPrintable(placeText(b->objectName(), place)));
    }
    if (window == importexport::ExportDialogName) {
        const auto *label = w->findChild<QLabel *>(u"lblExport"_qs);
        const QString whole = u"Export class: "_qs + longName(u"Parser"_qs);
        QCOMPARE(label->toolTip(), whole);
        QVERIFY(label->text().startsWith(u"Export class: Parser"_qs));
        QVERIFY2(label->text().contains(QChar(0x2026)), qPrintable(label->text()));
        QVERIFY(label->width() <= label->parentWidget()->contentsRect().width());
    }
    p.windows.unload(window);
}

// The delete question names a class of 255 characters whole: the name
// wraps inside the box, which stays on the screen.
void tst_Openbox::deleteQuestionShowsALongNameWhole()
{
    Program p(QRect(100, 100, 800, 600));
    giveLongNames(p.files);
    QVERIFY(p.started);
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    clickNode(*p.main, u"a2f2"_qs);
    const QString name = longName(u"Parser"_qs);
    QRect frame;
    QRect room;
    QRect needed;
    QString text;
    const auto look = [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        if (QTest::qWaitForWindowExposed(box)) {
            settle();
            keepScreenShot(u"delete-question-long-name"_qs);
            frame = frameOf(*box);
            if (const auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_qs)) {
                text = label->text();
                room = label->contentsRect();
                needed = label->fontMetrics().boundingRect(QRect(QPoint(0, 0), QSize(room.width(), 5000)),
                                                           Qt::TextWrapAnywhere, text);
            }
        }
        box->button(QMessageBox::No)->click();
    };
    User user({look});
    p.action(u"mnuFileDelete"_qs)->trigger();
    QVERIFY(user.done());
    QVERIFY2(Screen.contains(frame), qPrintable(placeText(u"question"_qs, frame)));
    QVERIFY(text.contains(name));
    // Drawn whole: the lines of the text, the name broken where it must be,
    // take no more room than the box gives them.
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(placeText(u"text"_qs, needed) + u" in "_qs + placeText(u"label"_qs, room)));
}

// Deleting an application runs without a turn of the event loop. Its
// progress window is on the screen as it draws itself while the rows go,
// centred over the main window, and the question answered before it is no
// longer drawn beside it: the main window shows there what it holds.
void tst_Openbox::deleteProgressIsPaintedOverItsOwner()
{
    Program p(QRect(60, 80, 1000, 700));
    QVERIFY(p.started);
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    settle();
    clickNode(*p.main, u"a2"_qs);
    QWidget *progress = p.windows.window(browser::ProgressHost::WindowName);
    QVERIFY(progress);
    auto *bar = progress->findChild<QProgressBar *>(u"prgTotal"_qs);
    auto *title = progress->findChild<QLabel *>(u"lblTitle"_qs);
    QVERIFY(bar && title);
    QRect question;
    int titleAlike = -1;
    int besideAlike = -1;
    QRect place;
    QRect owner;
    QObject::connect(bar, &QProgressBar::valueChanged, progress, [&] {
        if (titleAlike >= 0)
            return;
        place = frameOf(*progress);
        owner = frameOf(*p.main);
        keepScreenShot(u"delete-progress"_qs);
        const QRect line(clientOf(*progress).topLeft() + title->pos(), title->size());
        titleAlike = alikePercent(grabScreen(line), title->grab().toImage().convertToFormat(QImage::Format_RGB32));
        // Where the question stood, but for the progress window.
        const QRect beside = question.intersected(clientOf(*p.main));
        const QRect inMain(p.main->mapFromGlobal(beside.topLeft()), beside.size());
        besideAlike = alikePercent(grabScreen(beside), p.main->grab(inMain).toImage().convertToFormat(QImage::Format_RGB32),
                                   place.translated(-beside.topLeft()));
    });
    const auto yes = [&question](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box && box->text().contains(u"Alpha"_qs));
        question = frameOf(*box);
        box->button(QMessageBox::Yes)->click();
    };
    User user({yes, answer(u"has been successfully deleted."_qs, QMessageBox::Ok)});
    p.action(u"mnuFileDelete"_qs)->trigger();
    QVERIFY(user.done());
    QVERIFY(titleAlike >= 0);
    QVERIFY2(titleAlike >= 90, qPrintable(QString::number(titleAlike) + u"% of the title line on the screen"_qs));
    QVERIFY2(besideAlike != -1, qPrintable(placeText(u"question"_qs, question) + placeText(u" progress"_qs, place)));
    QVERIFY2(besideAlike >= 90, qPrintable(QString::number(besideAlike) + u"% of the main window beside it"_qs));
    const QPoint off = place.center() - owner.center();
    QVERIFY2(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2,
             qPrintable(placeText(u"progress"_qs, place) + u" over "_qs + placeText(u"main window"_qs, owner)));
}

// The import dialog over a maximised main window: after an import, whose
// closing message belongs to the main window, and when the user clicks the
// main window, it stays in front of it, ready for the next import.
void tst_Openbox::importDialogStaysAboveTheMainWindow()
{
    QTemporaryDir folder;
    QFile source(folder.filePath(u"One.bas"_qs));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("Attribute VB_Name = \"One\"\r\nPublic Sub Hello()\r\nEnd Sub\r\n");
    source.close();
    Program p(QRect(100, 100, 800, 600));
    QVERIFY(p.started);
    p.main->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    settle();
    p.action(u"mnuFileImport"_qs)->trigger();
    auto *import = qobject_cast<importexport::ImportDialog *>(p.windows.loaded(importexport::ImportDialogName));
    QVERIFY(import);
    QVERIFY(QTest::qWaitForWindowExposed(import));
    settle();
    import->changeFolder(folder.path());
    import->findChild<QPushButton *>(u"cmdAddAll"_qs)->click();
    User user({answer(u"The code has been successfully imported."_qs, QMessageBox::Ok)});
    import->findChild<QPushButton *>(u"cmdImport"_qs)->click();
    QVERIFY(user.done());
    settle();
    keepScreenShot(u"import-after-an-import"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(isAbove(*import, *p.main), 3000);

    p.main->raise();
    p.main->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), p.main->winId(), 3000);
    settle();
    keepScreenShot(u"import-over-maximised-main"_qs);
    QVERIFY(isAbove(*import, *p.main));
    import->close();
}

// Qt's connection to the session bus, which it opens on an X display only,
// keeps a buffer of the bus library to the end.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// The checks of a class's save show their boxes centred over the class
// editor: "Please select a language." with the language at its placeholder,
// and when another program deleted the chosen language while the keywords
// question was open; the save run by Save, or by Exit or New and Yes, the
// box then coming right after the question's. Such a box had stood at the
// screen's top left now and then, and elsewhere off its centre.
void tst_Openbox::classSaveBoxesOpenOverTheEditor_data()
{
    QTest::addColumn<bool>("deletedWhileAsked");
    QTest::addColumn<QString>("road");   // what runs the save
    QTest::newRow("language at its placeholder, Save") << false << u"save"_qs;
    QTest::newRow("language deleted while the keywords question was open, Save") << true << u"save"_qs;
    QTest::newRow("language at its placeholder, Exit and Yes") << false << u"exit"_qs;
    QTest::newRow("language deleted while the keywords question was open, New and Yes") << true << u"new"_qs;
}

void tst_Openbox::classSaveBoxesOpenOverTheEditor()
{
    QFETCH(bool, deletedWhileAsked);
    QFETCH(QString, road);
    Program p(QRect(60, 60, 900, 700));
    QVERIFY(p.started);
    QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
    const int zig = datastore::saveLanguage(*p.lib, u"Zig"_qs);
    QVERIFY(zig > 0);
    clickNode(*p.main, u"a3"_qs);
    p.action(u"mnuFileNewClass"_qs)->trigger();
    auto *editor = qobject_cast<editing::ClassEditor *>(p.windows.loaded(editing::ClassEditorName));
    QVERIFY(editor);
    QVERIFY(QTest::qWaitForWindowActive(editor));
    editor->move(700, 300);
    settle();
    editor->txtClassName->setText(u"Lexer"_qs);
    if (deletedWhileAsked)
        editor->cmbLanguage->setEditText(u"Zig"_qs);
    QRect box;
    const auto look = [&box](QWidget *modal) {
        auto *b = qobject_cast<QMessageBox *>(modal);
        QVERIFY(b);
        QVERIFY(b->text().contains(u"Please select a language."_qs));
        QVERIFY(QTest::qWaitForWindowExposed(b));
        settle();
        box = frameOf(*b);
        keepScreenShot(u"class-save-language-box"_qs);
        b->button(QMessageBox::Ok)->click();
    };
    QList<User::Step> steps;
    if (road != u"save"_qs)
        steps << answer(u"You are adding a new class"_qs, QMessageBox::Yes);
    if (deletedWhileAsked) {
        steps << [&](QWidget *modal) {
            auto *b = qobject_cast<QMessageBox *>(modal);
            QVERIFY(b && b->text().contains(u"Would you like to add keywords"_qs));
            testsupport::OtherProgram other(p.files.folder() + u"/BVQ_JQ.mde"_qs);
            QVERIFY(other.db && other.db->execute(u"DELETE FROM tblLanguage WHERE languageID = ?1"_qs, {zig}).ok());
            b->button(QMessageBox::No)->click();
        };
    }
    steps << look;
    User user(steps);
    const QRect under = frameOf(*editor);
    (road == u"save"_qs ? editor->cmdSave : road == u"exit"_qs ? editor->CmdExit : editor->cmdAddNew)->click();
    QVERIFY(user.done());
    const QPoint off = box.center() - under.center();
    QVERIFY2(std::abs(off.x()) <= 2 && std::abs(off.y()) <= 2,
             qPrintable(placeText(u"box"_qs, box) + u" over "_qs + placeText(u"editor"_qs, under)));
}

int main(int argc, char **argv)
{
    XSession session;
    QString problem;
    if (!session.start(problem)) {
        std::fprintf(stderr, "FAIL: the window tests need their own X display: %s\n", qPrintable(problem));
        return 1;
    }
    QApplication app(argc, argv);
    tst_Openbox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openbox.moc"
