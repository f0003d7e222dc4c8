#include "pageview.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QTextCursor>

namespace larkspan::browser {

bool pageKeyPasses(int keyCode, int shiftState)
{
    if ((keyCode >= 37 && keyCode <= 40) || (keyCode >= 112 && keyCode <= 123))
        return true;
    auto in = [keyCode](std::initializer_list<int> codes) {
        return std::find(codes.begin(), codes.end(), keyCode) != codes.end();
    };
    switch (shiftState) {
    case 0:
    case 1:
        return false;
    case 2:
        return in({'Z', 'C', 'P', 'F', 'A', 'O', 'B'});
    case 3:
        return !in({8, 45, 46, 'I', 'J', 'M', 'V'});
    case 6:
        return !in({'A', 'E'});
    default:   // 4, 5, 7: with Alt
        return true;
    }
}

int windowsKeyCode(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

qsizetype shownLength(const QString &stored)
{
    if (stored.size() <= ShownTextLimit)
        return stored.size();
    const qsizetype lineEnd = stored.lastIndexOf(u'\n', ShownTextLimit - 1);
    if (lineEnd >= 0)
        return lineEnd + 1;
    qsizetype end = ShownTextLimit;
    if (stored.at(end - 1).isHighSurrogate())
        --end;
    if (stored.at(end - 1) == u'\r')
        --end;   // a lone CR would end a line the stored text does not end there
    return end;
}

QString shownPartNotice(qsizetype shown, qsizetype total, bool editable)
{
    const QLocale locale;
    QString notice = QStringLiteral("[This text has %1 characters, too many to show here at once: only its first %2 are "
                                    "shown.")
                         .arg(locale.toString(total), locale.toString(shown));
    if (editable)
        notice += QStringLiteral(" It cannot be edited here, and saving keeps it whole as it is stored.");
    return notice + QStringLiteral("]\n\n");
}

namespace {

int shiftStateOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) + (modifiers & Qt::ControlModifier ? 2 : 0)
        + (modifiers & Qt::AltModifier ? 4 : 0);
}

// What the document shows: each stored CR LF is one line break.
QString displayText(const QString &stored)
{
    QString shown = stored;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

} // namespace

PageView::PageView(QWidget *parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("txtResults"));
    setReadOnly(true);
    setAcceptRichText(false);
    // Read-only, but the caret still moves and extends the selection.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFont(pageFont());
    setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(u' ') * 8);
    // The page's popup is the main window's page menu, shown when the right
    // button is released.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

QFont PageView::pageFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(9.75);
    font.setStyleHint(QFont::TypeWriter, QFont::PreferMatch);
    font.setFixedPitch(true);
    if (QFontInfo(font).fixedPitch())
        return font;
    QFont fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fallback.setPointSizeF(9.75);
    if (QFontInfo(fallback).fixedPitch())
        return fallback;
    // Some font set-ups map both names to a proportional face: take the
    // first installed family that really is fixed-pitch.
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family)) {
            QFont fixed(family);
            fixed.setPointSizeF(9.75);
            if (QFontInfo(fixed).fixedPitch())
                return fixed;
        }
    }
    return fallback;
}

void PageView::setStoredText(const QString &text)
{
    m_stored = text;
    m_shownLength = shownLength(text);
    if (m_shownLength == text.size()) {
        m_noticeLength = 0;
        setPlainText(displayText(text));
        return;
    }
    const QString notice = shownPartNotice(m_shownLength, text.size(), false);
    m_noticeLength = int(notice.size());
    setPlainText(notice + displayText(text.first(m_shownLength)));
}

bool PageView::isBlank() const
{
    for (const QChar c : m_stored) {
        if (c != u' ')
            return false;
    }
    return true;
}

void PageView::setLayoutMargin(qint32 twips, bool wrapLines)
{
    m_rightMargin = twips;
    // A page that does not wrap never breaks a line, whatever its font's width.
    setLineWrapMode(wrapLines ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

int PageView::documentPosition(int storedPos) const
{
    int doc = m_noticeLength;
    for (int i = 0; i < storedPos && i < m_shownLength; ++i) {
        if (m_stored.at(i) == u'\r' && i + 1 < m_stored.size() && m_stored.at(i + 1) == u'\n')
            ++i;   // the pair is one break in the document
        if (i < storedPos)
            ++doc;
    }
    return doc;
}

int PageView::storedPosition(int documentPos) const
{
    int doc = m_noticeLength;
    int i = 0;
    while (i < m_shownLength && doc < documentPos) {
        if (m_stored.at(i) == u'\r' && i + 1 < m_stored.size() && m_stored.at(i + 1) == u'\n')
            ++i;
        ++i;
        ++doc;
    }
    return i;
}

int PageView::selectionStart() const
{
    return storedPosition(textCursor().selectionStart());
}

int PageView::selectionLength() const
{
    const QTextCursor c = textCursor();
    return storedPosition(c.selectionEnd()) - storedPosition(c.selectionStart());
}

void PageView::selectStored(int start, int length)
{
    QTextCursor c = textCursor();
    c.setPosition(documentPosition(start));
    c.setPosition(documentPosition(start + length), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

bool PageView::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // TAB would move the focus before the filter sees it; the page cancels it.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const auto modifiers = key->modifiers();
        const int code = windowsKeyCode(key->key());
        // The program's own Ctrl, Alt and function-key shortcuts go to the
        // menus first; a key that no menu takes still comes back as a key
        // press and meets the filter below.
        if ((modifiers & (Qt::ControlModifier | Qt::AltModifier)) || (code >= 112 && code <= 123)) {
            event->ignore();
            return true;
        }
    }
    return QTextEdit::event(event);
}

void PageView::keyPressEvent(QKeyEvent *event)
{
    const int code = windowsKeyCode(event->key());
    if (!pageKeyPasses(code, shiftStateOf(event->modifiers()))) {
        event->accept();   // cancelled: it neither edits nor reaches anyone else
        return;
    }
    if (code == 114)
        emit findNextRequested();
    QTextEdit::keyPressEvent(event);
}

void PageView::focusOutEvent(QFocusEvent *event)
{
    // A popup menu or the menu bar takes the focus to act on the selection;
    // anything else empties it.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::MenuBarFocusReason) {
        QTextCursor c = textCursor();
        if (c.hasSelection()) {
            c.clearSelection();
            setTextCursor(c);
        }
    }
    QTextEdit::focusOutEvent(event);
}

void PageView::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    emit released(event->button(), event->globalPosition().toPoint());
}

} // namespace larkspan::browser
