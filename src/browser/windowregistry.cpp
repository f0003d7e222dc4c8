/*
 * Keeps one entry per window name, holding its factory, an optional prepare step and a guarded
 * pointer to its single live instance. window creates that instance on first use and stamps it
 * with a running count, and open takes a request through creation, caption, owner, prepare, screen
 * placement and showing. Because the instance is a QPointer, a window that deletes itself leaves
 * its entry empty, and the next use builds a new one.
 */
#include "windowregistry.h"

#include "windowplace.h"

#include <QDialog>

#include <algorithm>

namespace larkspan::browser {

WindowRegistry::~WindowRegistry() = default;

WindowRegistry::Entry *WindowRegistry::find(const QString &name)
{
    for (Entry &e : m_entries) {
        // Names match without regard to case, so "FZOOM" finds the entry registered as "fZoom".
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

const WindowRegistry::Entry *WindowRegistry::find(const QString &name) const
{
    return const_cast<WindowRegistry *>(this)->find(name);
}

void WindowRegistry::registerWindow(const QString &name, Factory create, Prepare prepare)
{
    // Registering a known name again swaps only the functions: the entry keeps its first spelling
    // and any live instance.
    if (Entry *e = find(name)) {
        e->create = std::move(create);
        e->prepare = std::move(prepare);
        return;
    }
    m_entries.push_back({name, std::move(create), std::move(prepare), {}, 0});
}

bool WindowRegistry::isRegistered(const QString &name) const
{
    const Entry *e = find(name);
    // An entry whose factory was replaced by an empty one counts as not registered, and window
    // creates nothing for it.
    return e && e->create;
}

bool WindowRegistry::canOpen(const QString &name) const
{
    return isRegistered(name);
}

bool WindowRegistry::open(const WindowRequest &request)
{
    QWidget *w = window(request.name);
    if (!w)
        return false;
    if (!request.caption.isEmpty())
        w->setWindowTitle(request.caption);
    // Reparented with the Window flag added, so it stays a window of its own rather than becoming
    // a child inside the owner.
    if (request.owner && w->parentWidget() != request.owner)
        w->setParent(request.owner, w->windowFlags() | Qt::Window);
    if (const Entry *e = find(request.name); e && e->prepare)
        e->prepare(w, request);
    // Only a hidden window is placed, so one already shown keeps where it stands.
    if (w->isWindow() && !w->isVisible())
        placeOnScreen(*w);
    if (request.modality == Modality::Modal) {
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            // Held across exec, so that when the dialog ends its destructor brings the asking
            // window to the front and gives it the focus.
            const ModalReturn asking(request.owner ? request.owner : askingWindow(nullptr));
            dialog->exec();
            return true;
        }
        w->setWindowModality(Qt::ApplicationModal);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return true;
}

QWidget *WindowRegistry::window(const QString &name)
{
    Entry *e = find(name);
    if (!e || !e->create)
        return nullptr;
    if (!e->instance) {
        e->instance = e->create();
        // A window created again after unload gets a later count, so loadedNames lists it after
        // the others.
        e->createdAt = ++m_created;
    }
    return e->instance;
}

QWidget *WindowRegistry::loaded(const QString &name) const
{
    const Entry *e = find(name);
    return e ? e->instance.data() : nullptr;
}

QStringList WindowRegistry::loadedNames() const
{
    std::vector<const Entry *> live;
    for (const Entry &e : m_entries) {
        if (e.instance)
            live.push_back(&e);
    }
    std::sort(live.begin(), live.end(), [](const Entry *a, const Entry *b) { return a->createdAt < b->createdAt; });
    QStringList names;
    for (const Entry *e : live)
        names << e->name;
    return names;
}

void WindowRegistry::unload(const QString &name)
{
    Entry *e = find(name);
    if (!e || !e->instance)
        return;
    QWidget *w = e->instance;
    e->instance = nullptr;
    delete w;
}

} // namespace larkspan::browser
