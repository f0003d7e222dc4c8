#pragma once

#include "windowregistry.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {

class MainWindow;
class PageView;

// Whose text the find dialog searches: the page or the zoom window's text.
// The values are the ones openers pass as "findOwner".
enum class FindOwner { None = 0, Page = 1, Zoom = 2 };

struct FindOptions
{
    bool wholeWord = false;
    bool matchCase = false;
};

// The first match of `what` in `text` at or after `from`, or -1. Positions
// count characters of the text as given (a CR LF line end is two). A whole
// word match has no letter, digit or underscore right before or after it.
// An empty `what` matches nothing.
qsizetype findInText(const QString &text, const QString &what, qsizetype from, FindOptions options);

// `fFind`: finds text on the page or in the zoom window, one match per Find
// Next. Each search goes on one character after the first character of the
// previous match, so overlapping and adjacent matches are all found; a
// change of the text, a search that found nothing and a fresh window start
// again at the beginning. Closing the window unloads it.
class FindDialog final : public QDialog
{
    Q_OBJECT

public:
    // `target` gives the text box of an owner, or null when it has none now.
    using Target = std::function<PageView *(FindOwner)>;

    FindDialog(const datastore::Library &lib, Target target, QWidget *parent = nullptr);

    FindOwner findOwner() const { return m_owner; }
    void setFindOwner(FindOwner owner) { m_owner = owner; }
    QString findText() const;

    // Find Next, as the button runs it.
    void findNext();

    // Where the next search starts: fresh (at the beginning), after a match
    // (one past its first character) or after a search that found nothing
    // (at the beginning, once the user was told).
    enum class State { Fresh, Found, NotFound };
    State state() const { return m_state; }
    // The first character of the last match; -1 unless the state is Found.
    qsizetype lastFindPos() const { return m_state == State::Found ? m_lastFindPos : -1; }

private:
    void textChanged();

    const datastore::Library &m_lib;
    Target m_target;
    QLineEdit *m_text;
    QCheckBox *m_word;
    QCheckBox *m_case;
    QPushButton *m_findNext;
    FindOwner m_owner = FindOwner::None;
    State m_state = State::Fresh;
    qsizetype m_lastFindPos = 0;
};

inline const QString FindWindowName = QStringLiteral("fFind");

// Registers `fFind` with the main window's registry. Openers set the owner
// through the request's "findOwner" value; searching the zoom window, the
// dialog is kept above it.
void registerFindDialog(MainWindow &main, const datastore::Library &lib);

// F3 in the page or the zoom window: the owner is set and, when the find
// dialog holds a text, the next match is found at once; otherwise the
// dialog is shown so that the user can type one (modeless from the page,
// modal over the modal zoom window).
void findNextOrAsk(WindowRegistry &registry, FindOwner owner, Modality whenAsking);

} // namespace larkspan::browser
