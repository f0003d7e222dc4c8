/*
 * Two modal dialogs feed the date search through one shared SearchDates. AddDateDialog shows the
 * From and To dates in read-only boxes; each "..." button opens the calendar through the window
 * registry, naming the end being picked, and after the modal call returns reads that end back from
 * SearchDates, where CalendarDialog::done wrote its selection. Search stays disabled until both
 * ends are picked since the last reset, then runs the search pane's listTopics and closes.
 * registerDateDialogs gives the registry a factory for each dialog and a callback, taking the
 * window and the request, that resets Add Date or prepares the calendar for the requested end.
 */
#include "datedialogs.h"

#include "searchpane.h"

#include "browser/browserservices.h"
#include "browser/helpviewer.h"
#include "browser/windowregistry.h"
#include "datastore/library.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace larkspan::search {

namespace {

const QString AddDateName = QStringLiteral("fAddDate");
const QString CalendarName = QStringLiteral("fCalendar");
// Key of the request value that tells the calendar which end it picks; registerDateDialogs reads
// it with true, the From date, as default.
const QString PickingFrom = QStringLiteral("pickingDateFrom");
const QString HelpAnchor = QStringLiteral("UseFindViewFind");

// Auto-default is off, so a focused button never becomes the dialog's default and Return does not
// click it.
QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Read-only: a date reaches the box only through the calendar, in pick.
QLineEdit *dateBox(const QString &name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

} // namespace

AddDateDialog::AddDateDialog(browser::BrowserServices &services, SearchDates &dates, QWidget *parent)
    : QDialog(parent)
    , m_services(services)
    , m_dates(dates)
    , m_from(dateBox(QStringLiteral("txtDateFrom"), this))
    , m_to(dateBox(QStringLiteral("txtDateTo"), this))
    , m_search(button(QStringLiteral("cmdSearch"), QStringLiteral("&Search"), this))
{
    setObjectName(AddDateName);
    setWindowTitle(QStringLiteral("Add Date"));
    auto *fromLabel = new QLabel(QStringLiteral("Date &From:"), this);
    fromLabel->setObjectName(QStringLiteral("lblDateFrom"));
    fromLabel->setBuddy(m_from);
    auto *toLabel = new QLabel(QStringLiteral("Date &To:"), this);
    toLabel->setObjectName(QStringLiteral("lblDateTo"));
    toLabel->setBuddy(m_to);
    QPushButton *pickFrom = button(QStringLiteral("cmdFrom"), QStringLiteral("..."), this);
    QPushButton *pickTo = button(QStringLiteral("cmdTo"), QStringLiteral("..."), this);
    QPushButton *exit = button(QStringLiteral("cmdExit"), QStringLiteral("E&xit"), this);
    // The two "..." buttons are as wide as four dots plus 16 pixels.
    for (QPushButton *b : {pickFrom, pickTo})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);

    auto *grid = new QGridLayout;
    grid->addWidget(fromLabel, 0, 0);
    grid->addWidget(m_from, 0, 1);
    grid->addWidget(pickFrom, 0, 2);
    grid->addWidget(toLabel, 1, 0);
    grid->addWidget(m_to, 1, 1);
    grid->addWidget(pickTo, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_search);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(pickFrom, &QPushButton::clicked, this, [this] { pick(true); });
    connect(pickTo, &QPushButton::clicked, this, [this] { pick(false); });
    connect(m_search, &QPushButton::clicked, this, &AddDateDialog::search);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    browser::installHelpKey(*this, services.library(), HelpAnchor);
    reset();
}

void AddDateDialog::reset()
{
    m_from->clear();
    m_to->clear();
    m_fromPicked = false;
    m_toPicked = false;
    adjustSearchButton();
}

void AddDateDialog::pick(bool from)
{
    // The request is modal, so open returns after the calendar has closed and stored its date in
    // m_dates.
    browser::WindowRequest request{CalendarName, QString(), browser::Modality::Modal};
    request.values.insert(PickingFrom, from);
    // When the calendar could not be opened, the boxes and picked flags stay as they were.
    if (!m_services.registry().open(request))
        return;
    // Reads the same end the calendar was asked for; an invalid date leaves that end unpicked and,
    // since QLocale gives empty text for it, an empty box.
    const QDate date = from ? m_dates.from : m_dates.to;
    (from ? m_fromPicked : m_toPicked) = date.isValid();
    (from ? m_from : m_to)->setText(QLocale().toString(date, QLocale::ShortFormat));
    adjustSearchButton();
}

void AddDateDialog::adjustSearchButton()
{
    // Both ends must be picked in this opening; dates left in m_dates from an earlier opening do
    // not count, because reset clears the flags.
    m_search->setEnabled(m_fromPicked && m_toPicked);
}

void AddDateDialog::search()
{
    // Runs the search of the fSearch window's pane if that window exists and holds one, then
    // closes the dialog either way.
    if (SearchPane *pane = searchPaneOf(m_services.registry().window(QStringLiteral("fSearch"))))
        pane->listTopics();
    accept();
}

CalendarDialog::CalendarDialog(const datastore::Library &lib, SearchDates &dates, QWidget *parent)
    : QDialog(parent)
    , m_dates(dates)
    , m_month(new QCalendarWidget(this))
    , m_exit(button(QStringLiteral("cmdExit"), QStringLiteral("E&xit"), this))
{
    setObjectName(CalendarName);
    setWindowTitle(QStringLiteral("Calandar"));
    m_month->setObjectName(QStringLiteral("MonthView1"));
    m_month->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_month);
    layout->addWidget(m_exit, 0, Qt::AlignRight);
    // Exit acts when it gets the focus: a click, or Tab from the calendar.
    m_exit->installEventFilter(this);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    // The selected date follows the month and year shown, a year typed into
    // the year box included, as a month calendar's value does: the calendar
    // gives the date it shows.
    connect(m_month, &QCalendarWidget::currentPageChanged, this, [this](int year, int month) {
        // Keeps a selection already in the shown month; otherwise moves it to the same day of the
        // new month, cut to the month's length: 31 January paged to February 2023 gives min(31,
        // 28) = 28, so 1 February plus 27 days, 28 February.
        const QDate selected = m_month->selectedDate();
        if (selected.year() == year && selected.month() == month)
            return;
        const QDate first(year, month, 1);
        m_month->setSelectedDate(first.addDays(std::min(selected.day(), first.daysInMonth()) - 1));
    });
    // Return in the year box ends the typing there: the focus goes back to
    // the days, not on to Exit, which would close the calendar.
    m_yearBox = m_month->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
    // The year box is found by its internal object name and may be absent; the filter is installed
    // only when it exists.
    if (m_yearBox)
        m_yearBox->installEventFilter(this);
    browser::installHelpKey(*this, lib, HelpAnchor);
    prepare(true);
}

void CalendarDialog::prepare(bool pickingFrom)
{
    m_pickingFrom = pickingFrom;
    m_month->setSelectedDate(QDate::currentDate());
    m_month->setFocus();
}

bool CalendarDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_yearBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return or Enter in the year box is consumed, so the dialog never handles it; the focus
        // moves back to the calendar.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_month->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // isVisible keeps focus reaching Exit while the dialog is hidden from closing it; returning
    // false lets the button take the focus as usual.
    if (watched == m_exit && event->type() == QEvent::FocusIn && isVisible()) {
        accept();
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

// done runs for accept and reject alike, so Exit, a focus on Exit and the close box all store the
// selected date into the end being picked.
void CalendarDialog::done(int result)
{
    (m_pickingFrom ? m_dates.from : m_dates.to) = m_month->selectedDate();
    QDialog::done(result);
}

void registerDateDialogs(browser::BrowserServices &services, const std::shared_ptr<SearchDates> &dates)
{
    browser::WindowRegistry &registry = services.registry();
    // Each factory captures services by reference, so services must outlive the registry's use of
    // it, and a copy of the shared pointer, which keeps the SearchDates alive as long as the
    // factory is kept; both dialogs write and read that same object.
    registry.registerWindow(
        AddDateName, [&services, dates] { return new AddDateDialog(services, *dates, services.mainWidget()); },
        [](QWidget *w, const browser::WindowRequest &) {
            if (auto *dialog = qobject_cast<AddDateDialog *>(w))
                dialog->reset();
        });
    registry.registerWindow(
        CalendarName,
        [&services, dates] { return new CalendarDialog(services.library(), *dates, services.mainWidget()); },
        [](QWidget *w, const browser::WindowRequest &request) {
            if (auto *dialog = qobject_cast<CalendarDialog *>(w))
                dialog->prepare(request.values.value(PickingFrom, true).toBool());
        });
}

} // namespace larkspan::search
