#pragma once

#include <QTextEdit>

namespace larkspan::browser {

// Whether the read-only page lets a key through, by Windows key code and
// shift state (1 Shift, 2 Ctrl, 4 Alt, added up). Arrows and F1 to F12
// always pass; plain and shifted keys never do; Ctrl passes only Z, C, P,
// F, A, O and B; Ctrl+Shift blocks Backspace, Insert, Delete, I, J, M and V;
// Ctrl+Alt blocks A and E; every other Alt combination passes.
bool pageKeyPasses(int keyCode, int shiftState);
// The Windows key code of a Qt key; 0 for a key that has none here.
int windowsKeyCode(int qtKey);

// Texts are stored whole however long they are, but a text box lays out
// a text of megabytes (or one very long line) too slowly to stay usable.
// The windows show a longer text's first part under a notice that says so.
inline constexpr qsizetype ShownTextLimit = 200000;
// How many characters of the stored text are shown: all of a text within the
// limit, else as far as the last line end within it (a text without one is
// cut at the limit, never between the halves of a character).
qsizetype shownLength(const QString &stored);
// The lines that head a text box showing only the first `shown` of `total`
// characters, with the blank line under them.
QString shownPartNotice(qsizetype shown, qsizetype total, bool editable);

// `txtResults`: the page proper. It keeps the text exactly as stored (CR LF
// line ends) besides what it shows, so that emptiness, widths and
// positions are measured on the stored text. It never changes its text
// from the keyboard. A text longer than ShownTextLimit is shown in part,
// under the notice; positions beyond the part shown are not on the page.
class PageView final : public QTextEdit
{
    Q_OBJECT

public:
    explicit PageView(QWidget *parent = nullptr);

    // "Courier New" when the system has it, else the system's fixed-pitch font.
    static QFont pageFont();

    const QString &storedText() const { return m_stored; }
    void setStoredText(const QString &text);
    // The stored text's part that the page shows: what find searches.
    QStringView shownText() const { return QStringView(m_stored).first(m_shownLength); }
    bool isBlank() const;

    // The pageTag: "c" + codeID or "f" + classID of the item shown, else "".
    const QString &tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

    // The right margin in twips the last render chose, and whether lines wrap.
    qint32 rightMargin() const { return m_rightMargin; }
    void setLayoutMargin(qint32 twips, bool wrapLines);

    // The selection measured on the stored text.
    int selectionStart() const;
    int selectionLength() const;
    void selectStored(int start, int length);

signals:
    void released(Qt::MouseButton button, const QPoint &globalPos);
    void findNextRequested();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int documentPosition(int storedPos) const;
    int storedPosition(int documentPos) const;

    QString m_stored;
    qsizetype m_shownLength = 0;   // of m_stored
    int m_noticeLength = 0;        // document characters before the text
    QString m_tag;
    qint32 m_rightMargin = 0;
};

} // namespace larkspan::browser
