#pragma once

#include "searchdates.h"

#include <QDialog>

#include <memory>

class QCalendarWidget;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace larkspan::datastore {
class Library;
}

namespace larkspan::browser {
class BrowserServices;
struct WindowRequest;
}

namespace larkspan::search {

// `fAddDate`, "Add Date": the From and To dates of the date search, each
// picked in the calendar. The boxes only show the dates; Search runs the
// search pane's search and needs both dates picked in this opening.
class AddDateDialog final : public QDialog
{
    Q_OBJECT

public:
    AddDateDialog(browser::BrowserServices &services, SearchDates &dates, QWidget *parent = nullptr);

    // Every opening starts with empty boxes and Search disabled.
    void reset();

private:
    void pick(bool from);
    void adjustSearchButton();
    void search();

    browser::BrowserServices &m_services;
    SearchDates &m_dates;
    QLineEdit *m_from;
    QLineEdit *m_to;
    QPushButton *m_search;
    bool m_fromPicked = false;
    bool m_toPicked = false;
};

// `fCalendar`, "Calandar": a month calendar on today's date; the date
// selected when it closes, by Exit or by the close box, becomes the From or
// the To date. The selection follows the month and year shown (a year typed
// into its year box among them), its day kept where the month has it.
class CalendarDialog final : public QDialog
{
    Q_OBJECT

public:
    CalendarDialog(const datastore::Library &lib, SearchDates &dates, QWidget *parent = nullptr);

    // Opens on today's date, for the From date or the To date.
    void prepare(bool pickingFrom);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SearchDates &m_dates;
    QCalendarWidget *m_month;
    QPushButton *m_exit;
    QSpinBox *m_yearBox = nullptr;   // the calendar's own year box, while typing a year
    bool m_pickingFrom = true;
};

// Registers "fAddDate" and "fCalendar" with the registry.
void registerDateDialogs(browser::BrowserServices &services, const std::shared_ptr<SearchDates> &dates);

} // namespace larkspan::search
