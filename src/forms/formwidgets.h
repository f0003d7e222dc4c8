#pragma once

#include "datastore/connection.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

namespace larkspan::forms {

// Controls of the dialogs of every window subsystem, each carrying the name
// the program gives it as its objectName.

template <typename T>
T *namedWidget(QWidget *parent, const QString &name)
{
    auto *w = new T(parent);
    w->setObjectName(name);
    return w;
}

inline QLabel *namedLabel(QWidget *parent, const QString &name, const QString &caption, QWidget *buddy)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

// A push button that never acts as the dialog's default button.
inline QPushButton *namedButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// The small button beside a long text that opens it in the zoom window.
inline QPushButton *zoomButton(QWidget *parent, const QString &name)
{
    QPushButton *b = namedButton(parent, name, QStringLiteral("..."));
    b->setToolTip(QStringLiteral("Expand"));
    b->setFixedSize(23, 23);
    return b;
}

// Fills a list box afresh with one field of every row, in the rows' order;
// a failed read (reported where it failed) leaves it empty.
inline void fillListBox(QListWidget *list, const std::optional<datastore::RecordSet> &rows, QStringView field)
{
    list->clear();
    for (int r = 0; rows && r < rows->rowCount(); ++r)
        list->addItem(rows->text(r, field));
}

} // namespace larkspan::forms
