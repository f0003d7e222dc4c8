// Where windows open: wholly on the free area of the screen that holds the
// main window. The offscreen platform is given two screens side by side,
// 800 x 1000 each, and window frames.
#include "browser/helpviewer.h"
#include "browser/progresswindow.h"
#include "browser/windowplace.h"
#include "browser/windowregistry.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace larkspan;
using browser::WindowRegistry;

namespace {

const QRect LeftScreen(0, 0, 800, 1000);
const QRect RightScreen(800, 0, 800, 1000);

QString placeText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The main window on the right screen, and windows of the program that
// open through the registry: a modeless one, a dialog, one larger than the
// screen.
struct Desktop
{
    Desktop()
    {
        main.setGeometry(1000, 600, 500, 300);
        main.show();
        registry.registerWindow(u"fPlain"_qs, [this] {
            auto *w = new QWidget(&main, Qt::Window);
            w->resize(400, 300);
            return w;
        });
        registry.registerWindow(u"fDialog"_qs, [this] {
            auto *w = new QDialog(&main);
            w->resize(300, 200);
            return w;
        });
        registry.registerWindow(u"fLarge"_qs, [this] {
            auto *w = new QWidget(&main, Qt::Window);
            w->resize(1200, 1400);
            return w;
        });
    }

    QWidget *open(const QString &name)
    {
        registry.open({name, QString(), browser::Modality::Modeless});
        QWidget *w = registry.loaded(name);
        return w && QTest::qWaitForWindowExposed(w) ? w : nullptr;
    }

    QMainWindow main;
    WindowRegistry registry;
};

} // namespace

class tst_WindowPlace : public QObject
{
    Q_OBJECT

private slots:
    void fitIntoTheArea_data();
    void fitIntoTheArea();
    void opensOnTheMainWindowsScreen();
    void savedPlaceKeptOnlyOnThatScreen();
    void helpAndProgressOnTheMainWindowsScreen();
};

void tst_WindowPlace::fitIntoTheArea_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("fitted");
    const QRect area(800, 0, 800, 1000);
    QTest::newRow("inside stays") << QRect(900, 100, 300, 200) << QRect(900, 100, 300, 200);
    QTest::newRow("past the bottom") << QRect(900, 900, 300, 200) << QRect(900, 800, 300, 200);
    QTest::newRow("past the right edge") << QRect(1500, 100, 300, 200) << QRect(1300, 100, 300, 200);
    QTest::newRow("on the other screen") << QRect(100, 100, 300, 200) << QRect(800, 100, 300, 200);
    QTest::newRow("above the top") << QRect(900, -50, 300, 200) << QRect(900, 0, 300, 200);
    QTest::newRow("larger than the area") << QRect(700, 300, 1000, 1200) << QRect(800, 0, 800, 1000);
}

void tst_WindowPlace::fitIntoTheArea()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, fitted);
    QCOMPARE(browser::fitInto(QRect(800, 0, 800, 1000), frame), fitted);
}

void tst_WindowPlace::opensOnTheMainWindowsScreen()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    Desktop d;
    QVERIFY(QTest::qWaitForWindowExposed(&d.main));
    QCOMPARE(browser::mainWindowScreen(d.main)->geometry(), RightScreen);
    for (const QString &name : {u"fPlain"_qs, u"fDialog"_qs, u"fLarge"_qs}) {
        QWidget *w = d.open(name);
        QVERIFY(w);
        const QRect frame = w->frameGeometry();
        QVERIFY2(RightScreen.contains(frame), qPrintable(name + u" at "_qs + placeText(frame)));
        QVERIFY2(w->geometry().top() > frame.top(), "the frame counts");
    }
    // Centred over the main window as far as the screen lets it.
    const QRect plain = d.registry.loaded(u"fPlain"_qs)->frameGeometry();
    QCOMPARE(plain.center().x(), d.main.frameGeometry().center().x());
}

void tst_WindowPlace::savedPlaceKeptOnlyOnThatScreen()
{
    Desktop d;
    QVERIFY(QTest::qWaitForWindowExposed(&d.main));
    QWidget *w = d.open(u"fPlain"_qs);
    QVERIFY(w);
    const auto reopen = [&](const QPoint &left) {
        w->move(left);
        w->hide();
        d.open(u"fPlain"_qs);
        return w->frameGeometry();
    };
    // Wholly on the main window's screen: kept.
    QCOMPARE(reopen(QPoint(850, 20)).topLeft(), QPoint(850, 20));
    // Partly off it: moved in, no further than needed.
    const QRect past = reopen(QPoint(1500, 20));
    QVERIFY2(RightScreen.contains(past), qPrintable(placeText(past)));
    QCOMPARE(past.right(), RightScreen.right());
    QCOMPARE(past.top(), 20);
    // Wholly on the other screen: it comes to the main window's.
    const QRect other = reopen(QPoint(100, 100));
    QVERIFY2(RightScreen.contains(other), qPrintable(placeText(other)));
}

// The help window belongs to no window, and the general progress window is
// placed by its own rule: both open on the main window's screen.
void tst_WindowPlace::helpAndProgressOnTheMainWindowsScreen()
{
    Desktop d;
    QVERIFY(QTest::qWaitForWindowExposed(&d.main));
    browser::HelpViewer help;
    help.open(u"/nowhere/help/default.htm#UseImport"_qs);
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QVERIFY2(RightScreen.contains(help.frameGeometry()), qPrintable(placeText(help.frameGeometry())));

    browser::ProgressHost progress(d.registry);
    d.registry.registerWindow(browser::ProgressHost::WindowName,
                              [&d] { return new browser::ProgressWindow(&d.main); });
    progress.showProgressWindow(u"Deleting"_qs);
    QWidget *w = d.registry.loaded(browser::ProgressHost::WindowName);
    QVERIFY(w);
    QVERIFY2(RightScreen.contains(w->frameGeometry()), qPrintable(placeText(w->frameGeometry())));
}

int main(int argc, char **argv)
{
    // Two screens side by side, with window frames.
    QTemporaryDir dir;
    const QString config = dir.filePath(u"screens.json"_qs);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "left", "x": 0, "y": 0, "width": 800, "height": 1000, "logicalDpi": 96},
        {"name": "right", "x": 800, "y": 0, "width": 800, "height": 1000, "logicalDpi": 96}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    tst_WindowPlace test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplace.moc"
