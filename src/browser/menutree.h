#pragma once

#include <QHash>
#include <QSet>
#include <QString>

class QAction;
class QMainWindow;
class QMenu;

namespace larkspan::browser {

// The main window's menu bar and its four context menus, built once. Every
// item, submenu and separator carries its name as objectName. Submenus are
// reached as a QMenu and, for enabling, as their menu action of the same
// name.
class MenuTree final
{
public:
    void build(QMainWindow &window);

    QAction *action(const QString &name) const;
    QMenu *menu(const QString &name) const;

    // Every item that opens a window, with that window's name: an item
    // whose window does not exist cannot run and stays disabled.
    static QHash<QString, QString> commandWindows();
    void setUnavailable(const QString &name);
    bool isAvailable(const QString &name) const { return !m_unavailable.contains(name); }

    // The enabling that panes and the main window write; an unavailable
    // item stays disabled whatever they ask.
    void setEnabled(const QString &name, bool enabled);
    bool isEnabled(const QString &name) const;
    void setChecked(const QString &name, bool checked);
    void setCaption(const QString &name, const QString &caption);

private:
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QSet<QString> m_unavailable;
};

} // namespace larkspan::browser
