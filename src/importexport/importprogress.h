#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::importexport {

struct ImportState;

// The second line of the progress window's content while a box or a dialog
// opened during an import holds it.
inline const QString ImportHeldNote = QStringLiteral("The import waits for the open window to be closed.");

// `fProgressBar2`: the progress window of an import and of a subfolder
// listing, shown without blocking. Its Cancel asks whether to stop and sets
// the library's stop request to the answer.
class ImportProgressWindow final : public QWidget
{
    Q_OBJECT

public:
    explicit ImportProgressWindow(datastore::Library &lib, QWidget *parent = nullptr);

    void setTitle(const QString &text);
    void setContent(const QString &text);
    void setUnitLabel(const QString &text);
    void setTotalLabel(const QString &text);
    void setUnit(int percent);
    void setTotal(float value);

    QString title() const;
    QString content() const;
    QString unitLabel() const;
    int unit() const;
    int total() const;

    // The Cancel button's question; true when the user chose to stop. It
    // says whether the run under way (null: a listing) imported anything yet.
    bool askToStop();
    void setRunState(const ImportState *state) { m_state = state; }

private:
    datastore::Library &m_lib;
    const ImportState *m_state = nullptr;
    QLabel *m_title;
    QLabel *m_content;
    QLabel *m_unitLabel;
    QProgressBar *m_unit;
    QLabel *m_totalLabel;
    QProgressBar *m_total;
    QPushButton *m_cancel;
};

} // namespace larkspan::importexport
