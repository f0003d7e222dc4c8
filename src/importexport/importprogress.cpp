/*
 * Builds the progress window that an import drives while it runs. It has a title and a content
 * label, a unit bar and a total bar, and a Cancel button. Callers update it through the setters,
 * which hold both bars within 0 to 100. setRunState points it at the run's state, so Cancel can
 * tell askToStopImport whether anything was imported yet.
 */
#include "importprogress.h"

#include "road/importroad.h"

#include "datastore/library.h"
#include "forms/formwidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace larkspan::importexport {

namespace {

QProgressBar *bar(QWidget *parent, const QString &name)
{
    // Each bar is a percentage with its text hidden, starting at zero.
    auto *b = forms::namedWidget<QProgressBar>(parent, name);
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}

} // namespace

// A dialog of the window it belongs to, as the shared progress window is:
// it stays above that window, with its Cancel button in sight.
ImportProgressWindow::ImportProgressWindow(datastore::Library &lib, QWidget *parent)
    : QWidget(parent, Qt::Dialog), m_lib(lib)
{
    // This object name is the same string as ImportProgressName in the registry header.
    setObjectName(QStringLiteral("fProgressBar2"));
    setWindowTitle(ImportProgressCaption);
    m_title = forms::namedWidget<QLabel>(this, QStringLiteral("lblTitle"));
    m_title->setText(QStringLiteral("Starting, please wait ..."));
    m_content = forms::namedWidget<QLabel>(this, QStringLiteral("lblContent"));
    m_content->setWordWrap(true);
    // Two lines high, whatever the content: the window does not jump.
    m_content->setMinimumHeight(2 * m_content->fontMetrics().lineSpacing());
    m_content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_unitLabel = forms::namedWidget<QLabel>(this, QStringLiteral("lblUnit"));
    m_unitLabel->setText(QStringLiteral("Unit Progress:"));
    m_unit = bar(this, QStringLiteral("prgUnit"));
    m_totalLabel = forms::namedWidget<QLabel>(this, QStringLiteral("lblTotal"));
    m_totalLabel->setText(QStringLiteral("Total Progress:"));
    m_total = bar(this, QStringLiteral("prgTotal"));
    m_cancel = forms::namedWidget<QPushButton>(this, QStringLiteral("cmdCancel"));
    m_cancel->setText(QStringLiteral("&Cancel"));
    m_cancel->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 12);
    grid->setVerticalSpacing(10);
    grid->addWidget(m_title, 0, 0, 1, 2);
    grid->addWidget(m_content, 1, 0, 1, 2);
    grid->addWidget(m_unitLabel, 2, 0);
    grid->addWidget(m_unit, 2, 1);
    grid->addWidget(m_totalLabel, 3, 0);
    grid->addWidget(m_total, 3, 1);
    grid->addWidget(m_cancel, 4, 1, Qt::AlignLeft);
    // Only the bar column stretches, so the labels keep their width as the window widens.
    grid->setColumnStretch(1, 1);
    // 6735 x 3300 twips at 15 twips a pixel.
    resize(449, 220);
    setMinimumWidth(360);

    // The answer that askToStop returns is not used by this connection.
    connect(m_cancel, &QPushButton::clicked, this, [this] { askToStop(); });
}

void ImportProgressWindow::setTitle(const QString &text) { m_title->setText(text); }
void ImportProgressWindow::setContent(const QString &text) { m_content->setText(text); }
void ImportProgressWindow::setUnitLabel(const QString &text) { m_unitLabel->setText(text); }
void ImportProgressWindow::setTotalLabel(const QString &text) { m_totalLabel->setText(text); }
void ImportProgressWindow::setUnit(int percent) { m_unit->setValue(std::clamp(percent, 0, 100)); }
// A fractional total is truncated before clamping: 42.9 shows as 42, -3.5 becomes -3 and then 0,
// and 150.0 shows as 100.
void ImportProgressWindow::setTotal(float value) { m_total->setValue(std::clamp(static_cast<int>(value), 0, 100)); }
QString ImportProgressWindow::title() const { return m_title->text(); }
QString ImportProgressWindow::content() const { return m_content->text(); }
QString ImportProgressWindow::unitLabel() const { return m_unitLabel->text(); }
int ImportProgressWindow::unit() const { return m_unit->value(); }
int ImportProgressWindow::total() const { return m_total->value(); }

bool ImportProgressWindow::askToStop()
{
    // Without a run state, as in a listing, the question is asked as if nothing had been imported.
    return askToStopImport(m_lib, m_state && m_state->somethingImported);
}

} // namespace larkspan::importexport
