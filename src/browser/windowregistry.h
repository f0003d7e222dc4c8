#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <vector>

namespace larkspan::browser {

enum class Modality { Modal, Modeless };

// What a command asks of a window: which one, the caption it sets before
// showing it (empty keeps the window's own), modal or modeless, and the
// current selection the window works on.
struct WindowRequest
{
    QString name;
    QString caption;
    Modality modality = Modality::Modeless;
    int appID = 0;
    int classID = 0;
    int codeID = 0;
    // The other public values the opener sets before the window shows,
    // under the window's own names ("lblExport", "txtClassID", "findOwner").
    QVariantMap values{};
    // Shown as a window owned by this one (kept above it); null: no owner.
    QWidget *owner = nullptr;
};

// The program's windows, one instance each, created on first use and known
// by the names the program gives them ("fContents", "fPage", "fClass"...;
// compared without regard to case). A window that no subsystem has
// registered does not exist: canOpen says so, and the command that would
// open it stays disabled.
class WindowRegistry
{
public:
    using Factory = std::function<QWidget *()>;
    // Hands the request to a window just before it is shown (the selection
    // it edits, the public values its opener sets).
    using Prepare = std::function<void(QWidget *, const WindowRequest &)>;

    virtual ~WindowRegistry();

    void registerWindow(const QString &name, Factory create, Prepare prepare = {});
    bool isRegistered(const QString &name) const;

    virtual bool canOpen(const QString &name) const;
    // Creates the window when needed, captions and prepares it, shows it
    // (modal: runs it to its end). False when the window does not exist.
    virtual bool open(const WindowRequest &request);

    // The single instance, created on first use; null when not registered.
    QWidget *window(const QString &name);
    // The instance when it is loaded, else null; creates nothing.
    QWidget *loaded(const QString &name) const;
    // Names of the loaded windows, in the order they were created.
    QStringList loadedNames() const;
    // Drops the instance; the next use creates a fresh one.
    void unload(const QString &name);

private:
    struct Entry
    {
        QString name;
        Factory create;
        Prepare prepare;
        QPointer<QWidget> instance;
        quint64 createdAt = 0;
    };
    Entry *find(const QString &name);
    const Entry *find(const QString &name) const;

    std::vector<Entry> m_entries;
    quint64 m_created = 0;
};

} // namespace larkspan::browser
