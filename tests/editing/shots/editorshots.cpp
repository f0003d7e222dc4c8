// Saves pictures of the item editors and the copy dialogs, at the size they
// open with and enlarged, for a look by eye:
//   larkspan-editing-shots OUT_FOLDER
// Works on a small temporary library; nothing outside it is written.
#include "../editorfixture.h"

#include "editing/applicationeditor.h"
#include "editing/classeditor.h"
#include "editing/codeeditor.h"
#include "editing/copydialogs.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace larkspan;
using namespace larkspan::testsupport;

namespace {

bool save(QWidget &w, const QDir &out, const QString &name)
{
    QApplication::processEvents();
    const QString path = out.filePath(name + u".png"_qs);
    const bool ok = w.grab().save(path);
    std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), w.width(), w.height());
    return ok;
}

// The window as it opens, then enlarged by half in both directions.
bool shoot(EditorWindow &e, const browser::WindowRequest &request, const QDir &out)
{
    if (!e.registry.open(request))
        return false;
    QWidget *w = e.registry.loaded(request.name);
    if (!w)
        return false;
    w->show();
    bool ok = save(*w, out, request.name);
    w->resize(w->width() * 3 / 2, w->height() * 3 / 2);
    ok = save(*w, out, request.name + u"-large"_qs) && ok;
    w->close();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(u"."_qs))
        return 1;
    EditorWindow e;
    if (!e.started)
        return 1;
    e.w->show();
    bool ok = true;
    const auto request = [](const QString &name, int app, int cls, int code) {
        browser::WindowRequest r;
        r.name = name;
        r.appID = app;
        r.classID = cls;
        r.codeID = code;
        return r;
    };
    ok = shoot(e, request(editing::ApplicationEditorName, 2, 0, 0), out) && ok;
    ok = shoot(e, request(editing::ClassEditorName, 2, 2, 0), out) && ok;
    ok = shoot(e, request(editing::CodeEditorName, 2, 2, 1), out) && ok;
    ok = shoot(e, request(editing::AddClassDialogName, 2, 2, 0), out) && ok;
    ok = shoot(e, request(editing::AddCodeDialogName, 2, 2, 1), out) && ok;
    return ok ? 0 : 1;
}
