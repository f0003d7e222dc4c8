/*
 * Finds text in the page's view or the zoom window's text. findInText matches a string from a
 * start position, optionally whole words only and case-sensitively. FindDialog remembers whether
 * the last search hit and where, so each Find Next continues past the previous hit; typing new
 * text resets this. registerFindDialog gives the registry a factory whose target callback maps the
 * find owner to a view, plus an open hook that takes the owner from the request. findNextOrAsk
 * repeats the search at once when the dialog holds text, and otherwise opens it to ask.
 */
#include "finddialog.h"

#include "helpviewer.h"
#include "mainwindow.h"
#include "pageview.h"
#include "pagewindow.h"
#include "zoomwindow.h"

#include "datastore/library.h"
#include "datastore/msgutil.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace larkspan::browser {

namespace {

// A whole word is bounded by anything but a letter, a digit or an underscore.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

qsizetype findInText(const QString &text, const QString &what, qsizetype from, FindOptions options)
{
    // An empty pattern or a negative start finds nothing and yields -1, as indexOf does.
    if (what.isEmpty() || from < 0)
        return -1;
    const Qt::CaseSensitivity cs = options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // A hit rejected as part of a word resumes one past its start, so overlapping hits are still
    // tried: "cat" in "concat cat" with whole words first hits 3, which follows 'n', then 7, which
    // follows a space and ends the text.
    for (qsizetype pos = text.indexOf(what, from, cs); pos >= 0; pos = text.indexOf(what, pos + 1, cs)) {
        if (!options.wholeWord)
            return pos;
        const qsizetype end = pos + what.size();
        const bool startsWord = pos == 0 || !isWordCharacter(text.at(pos - 1));
        const bool endsWord = end >= text.size() || !isWordCharacter(text.at(end));
        if (startsWord && endsWord)
            return pos;
    }
    return -1;
}

FindDialog::FindDialog(const datastore::Library &lib, Target target, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_lib(lib)
    , m_target(std::move(target))
    , m_text(new QLineEdit(this))
    , m_word(new QCheckBox(QStringLiteral("Match wh&ole word only"), this))
    , m_case(new QCheckBox(QStringLiteral("Match c&ase"), this))
    , m_findNext(new QPushButton(QStringLiteral("&Find Next"), this))
{
    setObjectName(FindWindowName);
    setWindowTitle(QStringLiteral("Find"));
    auto *label = new QLabel(QStringLiteral("Find &What:"), this);
    label->setObjectName(QStringLiteral("lblFind"));
    label->setBuddy(m_text);
    m_text->setObjectName(QStringLiteral("txtFind"));
    m_word->setObjectName(QStringLiteral("chckWord"));
    m_case->setObjectName(QStringLiteral("chckCase"));
    m_findNext->setObjectName(QStringLiteral("cmdFindNext"));
    m_findNext->setDefault(true);
    // Stays disabled until textChanged sees some text.
    m_findNext->setEnabled(false);
    auto *cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_text, 0, 1);
    grid->addWidget(m_findNext, 0, 2);
    grid->addWidget(m_word, 1, 0, 1, 2);
    grid->addWidget(cancel, 1, 2);
    grid->addWidget(m_case, 2, 0, 1, 2);
    grid->setColumnMinimumWidth(1, 220);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);

    connect(m_text, &QLineEdit::textChanged, this, &FindDialog::textChanged);
    connect(m_findNext, &QPushButton::clicked, this, &FindDialog::findNext);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Closing unloads the window: the next use starts with an empty text
    // at the beginning.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    installHelpKey(*this, lib, QString());
    // Only the height is fixed; the width can still grow.
    setFixedHeight(sizeHint().height());
}

QString FindDialog::findText() const
{
    return m_text->text();
}

void FindDialog::textChanged()
{
    // A new text starts its search again from the beginning.
    m_state = State::Fresh;
    // Nothing to look for: Find Next would only say that nothing was found.
    m_findNext->setEnabled(!m_text->text().isEmpty());
}

void FindDialog::findNext()
{
    const QString what = m_text->text();
    PageView *view = m_target ? m_target(m_owner) : nullptr;
    if (what.isEmpty() || !view)
        return;
    // After a hit at 12 the next search starts at 13; after a miss, or after a change, it starts
    // at 0, so a failed search wraps on the next Find Next.
    const qsizetype from = m_state == State::Found ? m_lastFindPos + 1 : 0;
    // The search runs over the view's stored text, and positions are in that text's terms.
    qsizetype pos = findInText(view->storedText(), what, from, {m_word->isChecked(), m_case->isChecked()});
    // A long text is shown in part: a hit beyond that part is not on the page.
    if (pos >= 0 && pos + what.size() > view->shownText().size())
        pos = -1;
    if (pos < 0) {
        m_state = State::NotFound;
        datastore::showInfoMessage(m_lib.messages(), QStringLiteral("Search string not found."),
                                   datastore::InfoTitle);
        return;
    }
    m_state = State::Found;
    m_lastFindPos = pos;
    // The stored position is narrowed to int for the view's selection.
    view->selectStored(int(pos), int(what.size()));
    view->ensureCursorVisible();
    view->viewport()->update();
}

void registerFindDialog(MainWindow &main, const datastore::Library &lib)
{
    WindowRegistry &registry = main.registry();
    // Picks the searched view for an owner: the main page's view, the txtContent view of the zoom
    // window if that is loaded, or null, which makes findNext do nothing.
    const auto target = [&main, &registry](FindOwner owner) -> PageView * {
        switch (owner) {
        case FindOwner::Page: return main.page()->view();
        case FindOwner::Zoom:
            if (QWidget *zoom = registry.loaded(ZoomWindowName))
                return zoom->findChild<PageView *>(QStringLiteral("txtContent"));
            return nullptr;
        case FindOwner::None: break;
        }
        return nullptr;
    };
    registry.registerWindow(
        FindWindowName, [&main, &lib, target] { return new FindDialog(lib, target, &main); },
        [&registry](QWidget *window, const WindowRequest &request) {
            auto *find = qobject_cast<FindDialog *>(window);
            const QVariant owner = request.values.value(QStringLiteral("findOwner"));
            // A request without findOwner leaves the dialog's owner unchanged.
            if (!find || !owner.isValid())
                return;
            find->setFindOwner(static_cast<FindOwner>(owner.toInt()));
            // Over the maximised zoom window the dialog belongs to it, or it
            // could open behind it.
            QWidget *zoom = registry.loaded(ZoomWindowName);
            if (find->findOwner() == FindOwner::Zoom && zoom && find->parentWidget() != zoom)
                find->setParent(zoom, find->windowFlags());
        });
    // The registry outlives the window, and the factory speaks of it.
    QObject::connect(&main, &QObject::destroyed, [&registry] { registry.registerWindow(FindWindowName, {}); });
}

void findNextOrAsk(WindowRegistry &registry, FindOwner owner, Modality whenAsking)
{
    // Returns when the registry holds no find dialog.
    auto *find = qobject_cast<FindDialog *>(registry.window(FindWindowName));
    if (!find)
        return;
    find->setFindOwner(owner);
    // With text already entered the search repeats without showing the dialog.
    if (!find->findText().isEmpty()) {
        find->findNext();
        return;
    }
    // The owner travels in the request values, where the open hook sets it and reparents the
    // dialog over the zoom window.
    WindowRequest request{FindWindowName, {}, whenAsking};
    request.values.insert(QStringLiteral("findOwner"), static_cast<int>(owner));
    registry.open(request);
}

} // namespace larkspan::browser
