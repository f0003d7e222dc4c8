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

// `txtResults`: the page proper. It keeps the text exactly as stored (CR LF
// line ends) besides what it shows, so that emptiness, widths and
// positions are measured on the stored text. It never changes its text
// from the keyboard.
class PageView final : public QTextEdit
{
    Q_OBJECT

public:
    explicit PageView(QWidget *parent = nullptr);

    // "Courier New" when the system has it, else the system's fixed-pitch font.
    static QFont pageFont();

    const QString &storedText() const { return m_stored; }
    void setStoredText(const QString &text);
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
    QString m_tag;
    qint32 m_rightMargin = 0;
};

} // namespace larkspan::browser
