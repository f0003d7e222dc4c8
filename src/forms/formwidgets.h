#pragma once

#include "datastore/connection.h"

#include <QComboBox>
#include <QFontMetrics>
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

// A combo box of item names takes the width its place in the window gives
// it, however long the names it lists (up to 255 characters each): a long
// name scrolls in its box and is cut short in the list, and never makes the
// window wider than the screen.
inline void keepNarrow(QComboBox *box)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
}

// Sets a word-wrapped label's caption with every word wider than `width`
// pixels (a long name without blanks) cut short in its middle, so the label
// never needs to be wider than that; its tool tip then holds the whole
// caption, and is empty otherwise. A word after a short start ("Export
// class: ") is cut to the rest of that line, so that it stays beside it.
inline void setFittedCaption(QLabel *label, const QString &caption, int width)
{
    const QFontMetrics metrics(label->font());
    QStringList words = caption.split(u' ');
    bool cut = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (metrics.horizontalAdvance(words.at(i)) <= width)
            continue;
        const int before = metrics.horizontalAdvance(words.mid(0, i).join(u' ') + u' ');
        const int room = i > 0 && before <= width / 2 ? width - before : width;
        words[i] = metrics.elidedText(words.at(i), Qt::ElideMiddle, room);
        cut = true;
    }
    label->setText(cut ? words.join(u' ') : caption);
    label->setToolTip(cut ? caption : QString());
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
