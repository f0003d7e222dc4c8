/*
 * Builds the search pane's controls inside the pane window's widget and turns the typed text and
 * chosen option into one datastore query whose rows fill the TopicList shown in the tree view.
 * Enter in the text or options, or List Topic, runs listTopics, which checks the language, the
 * text and its UTF-16, strips outer quotes and hands the text to runSearch. runSearch picks a
 * query per option, translating keyword, author and code text through the search translator and
 * taking the date range from SearchDates. Display, a double click or Enter in the list opens the
 * selected topic, and adjustButton keeps both buttons in step with the text and the row count.
 */
#include "searchpane.h"

#include "core/topiclist.h"
#include "core/translator.h"

#include "browser/browserservices.h"
#include "browser/guards.h"
#include "browser/panewindow.h"
#include "browser/topicdisplay.h"
#include "browser/windowregistry.h"
#include "datastore/browsequeries.h"
#include "datastore/lookups.h"
#include "datastore/msgutil.h"
#include "datastore/namekeys.h"
#include "datastore/search.h"
#include "datastore/textutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace larkspan::search {

using datastore::SearchColumn;
using datastore::SqlCondition;

namespace {

// First entry of the language box; listTopics refuses it, in any letter case, as a chosen
// language.
const QString SelectLanguage = QStringLiteral("Select a language");
const QString EnterWords = QStringLiteral("Please enter search word(s) in the text box.");
// Registry name of the Add Date dialog, opened modally from the Date option.
const QString DateDialog = QStringLiteral("fAddDate");

constexpr int ColumnWidth = 80;   // 1200 twips
// The list filled with a search's result (fillSearchResults).
constexpr int FillSearchResultsCode = 11120;
constexpr int SearchDisplayCode = 10638;

// Both the main Return key and the keypad Enter count.
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Names the widget and hands it back, so each control is created and named in one expression.
template <class T>
T *named(const QString &name, T *widget)
{
    widget->setObjectName(name);
    return widget;
}

// The same test on each column, joined by OR.
SqlCondition anyOf(std::initializer_list<SqlCondition> tests)
{
    // Folds the tests left to right with ||, starting from a default SqlCondition.
    SqlCondition result;
    for (const SqlCondition &test : tests)
        result = result || test;
    return result;
}

} // namespace

// Parented to the pane window object, so it lives as long as the pane and searchPaneOf finds it as
// a direct child.
SearchPane::SearchPane(browser::PaneWindow &pane, browser::BrowserServices &services, SearchDates &dates)
    : QObject(&pane), m_services(services), m_dates(dates)
{
    setObjectName(QStringLiteral("searchPane"));
    QWidget *content = pane.widget();
    // A pane that already has a widget gets the controls added to it; otherwise a new widget is
    // made and handed to the pane.
    if (!content) {
        content = new QWidget;
        pane.setWidget(content);
    }
    buildControls(*content);
    fillSearchLanguages();
    // Runs after the controls exist: with an empty list and empty text both buttons start
    // disabled.
    adjustButton();
}

void SearchPane::buildControls(QWidget &w)
{
    auto *label =
        named(QStringLiteral("lblSearch"), new QLabel(QStringLiteral("Type in the word(s) to search for:"), &w));
    m_text = named(QStringLiteral("txtSearch"), new QLineEdit(&w));
    m_keyword = named(QStringLiteral("optnKeyword"), new QRadioButton(QStringLiteral("Keyword"), &w));
    m_author = named(QStringLiteral("optnAuthor"), new QRadioButton(QStringLiteral("Author"), &w));
    m_date = named(QStringLiteral("optnDate"), new QRadioButton(QStringLiteral("Date"), &w));
    m_function = named(QStringLiteral("optnFunction"), new QRadioButton(QStringLiteral("Procedure Name"), &w));
    m_code = named(QStringLiteral("optnCode"), new QRadioButton(QStringLiteral("Code"), &w));
    m_comment = named(QStringLiteral("optnComment"), new QRadioButton(QStringLiteral("Comment"), &w));
    m_languageCheck = named(QStringLiteral("chckLanguage"), new QCheckBox(QStringLiteral("Language"), &w));
    m_language = named(QStringLiteral("cmbLanguage"), new QComboBox(&w));
    auto *topics = named(QStringLiteral("lblSlctTopic"), new QLabel(QStringLiteral("Select Topics:"), &w));
    // The topic model belongs to this object, not to the widget tree.
    m_topics = new TopicList(this);
    m_list = named(QStringLiteral("lstVwSearch"), new QTreeView(&w));
    m_listTopic = named(QStringLiteral("cmdSrchListTopic"), new QPushButton(QStringLiteral("&List Topic"), &w));
    m_display = named(QStringLiteral("cmdSrchDisplay"), new QPushButton(QStringLiteral("&Display"), &w));

    m_keyword->setChecked(true);
    // The language box stays disabled until the Language check box is ticked
    // (adjustLanguageCombo).
    m_language->setEnabled(false);
    m_language->setMinimumContentsLength(12);
    m_list->setRootIsDecorated(false);
    m_list->setModel(m_topics);
    // Only the first three list columns get the fixed width.
    for (int c = 0; c < 3; ++c)
        m_list->header()->resizeSection(c, ColumnWidth);

    auto *options = new QGridLayout;
    options->addWidget(m_keyword, 0, 0);
    options->addWidget(m_date, 0, 1);
    options->addWidget(m_author, 1, 0);
    options->addWidget(m_function, 1, 1);
    options->addWidget(m_code, 2, 0);
    options->addWidget(m_comment, 2, 1);
    options->addWidget(m_languageCheck, 3, 0);
    options->addWidget(m_language, 3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_listTopic);
    buttons->addStretch(1);
    buttons->addWidget(m_display);
    auto *layout = new QVBoxLayout(&w);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(label);
    layout->addWidget(m_text);
    layout->addLayout(options);
    layout->addWidget(topics);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    connect(m_text, &QLineEdit::textChanged, this, &SearchPane::adjustButton);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &SearchPane::adjustButton);
    // A double click displays only when the list has a current row.
    connect(m_list, &QTreeView::doubleClicked, this, [this] {
        if (m_list->currentIndex().isValid())
            display();
    });
    connect(m_languageCheck, &QCheckBox::toggled, this, &SearchPane::adjustLanguageCombo);
    // Each click on Date opens the Add Date dialog, even when Date was already selected.
    connect(m_date, &QRadioButton::clicked, this, &SearchPane::openDateDialog);
    connect(m_listTopic, &QPushButton::clicked, this, &SearchPane::listTopics);
    connect(m_display, &QPushButton::clicked, this, &SearchPane::display);
    // The two buttons are not filtered; on every listed control Enter and the Date double click go
    // through eventFilter.
    for (QWidget *control : std::initializer_list<QWidget *>{m_text, m_keyword, m_author, m_function, m_code,
                                                             m_comment, m_languageCheck, m_language, m_list, m_date})
        control->installEventFilter(this);
}

bool SearchPane::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on Date opens the dialog and is consumed.
    if (watched == m_date && event->type() == QEvent::MouseButtonDblClick) {
        openDateDialog();
        return true;
    }
    // Enter in the list displays the topic and still reaches the list; Enter on Date goes on
    // unhandled; Enter on any other filtered control is consumed and starts a search through
    // enterPressed.
    if (isEnter(event)) {
        if (watched == m_list) {
            display();
            return false;   // the list sees the key as well
        }
        if (watched != m_date) {
            enterPressed();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SearchPane::fillSearchLanguages()
{
    m_language->clear();
    m_language->addItem(SelectLanguage);
    // When the languages cannot be read only the placeholder remains; otherwise the second column
    // of each row becomes an entry, in row order.
    if (const auto rows = datastore::openLanguages(m_services.library())) {
        for (int r = 0; r < rows->rowCount(); ++r)
            m_language->addItem(rows->value(r, 1).toString());
    }
}

void SearchPane::adjustLanguageCombo()
{
    m_language->setEnabled(m_languageCheck->isChecked());
}

void SearchPane::adjustButton()
{
    m_display->setEnabled(m_topics->rowCount() > 0);
    // List Topic needs non-blank text even for a date search; that search also runs from the Add
    // Date dialog's Search button.
    m_listTopic->setEnabled(!m_text->text().trimmed().isEmpty());
}

void SearchPane::enterPressed()
{
    // Blank text gives the enter-words message and no search.
    if (m_text->text().trimmed().isEmpty()) {
        datastore::showInfoMessage(m_services.library().messages(), EnterWords, datastore::PlainTitle);
        return;
    }
    listTopics();
}

void SearchPane::openDateDialog()
{
    m_services.registry().open({DateDialog, QString(), browser::Modality::Modal});
}

SearchPane::Kind SearchPane::selectedKind() const
{
    if (m_keyword->isChecked())
        return Kind::Keyword;
    if (m_author->isChecked())
        return Kind::Author;
    if (m_date->isChecked())
        return Kind::Date;
    if (m_function->isChecked())
        return Kind::ProcedureName;
    if (m_code->isChecked())
        return Kind::Code;
    // Comment is the fallback when none of the other five options is checked.
    return Kind::Comment;
}

void SearchPane::listTopics()
{
    datastore::Library &lib = m_services.library();
    datastore::MessageService &messages = lib.messages();
    std::optional<int> languageID;
    // A language filter applies only while the check box is ticked, and then a real language must
    // be chosen.
    if (m_languageCheck->isChecked()) {
        const QString language = m_language->currentText();
        if (language.compare(SelectLanguage, Qt::CaseInsensitive) == 0) {
            datastore::showInfoMessage(messages, QStringLiteral("Please select a language."), datastore::PlainTitle);
            return;
        }
        languageID = datastore::getLanguageID(lib, language);
    }
    const Kind kind = selectedKind();
    QString text = m_text->text().trimmed();
    // Only the date search runs without text.
    if (text.isEmpty() && kind != Kind::Date) {
        datastore::showInfoMessage(messages, EnterWords, datastore::PlainTitle);
        return;
    }
    // A lone surrogate is no character of any stored text: nothing to look for.
    if (kind != Kind::Date && !text.isValidUtf16()) {
        reportSearchSyntax(messages, SearchSyntax::Unsearchable);
        return;
    }
    // A leading double or single quote marks the text as quoted: the keyword and code searches
    // then look for the stripped text as is inside their columns instead of translating it.
    const bool quoted = text.startsWith(u'"') || text.startsWith(u'\'');
    if (quoted)
        text = datastore::stripOuterQuotes(text);

    std::optional<datastore::RecordSet> rows = runSearch(kind, text, quoted, languageID);
    if (!rows)
        return;   // its one message has been shown
    if (rows->rowCount() > 0) {
        // The selection goes first, with its signal, then the rows.
        m_list->selectionModel()->clear();
        try {
            m_topics->setRecords(std::move(*rows));
        } catch (const std::bad_alloc &) {
            // The list keeps its rows; the program goes on.
            lib.report(FillSearchResultsCode, datastore::outOfMemory());
            return;
        }
        // Enables Display now that the list has rows.
        adjustButton();
        return;
    }
    // No rows: the list keeps its earlier results and only the message shows.
    datastore::showInfoMessage(messages, QStringLiteral("No topics found."), QStringLiteral("Search"));
}

std::optional<datastore::RecordSet> SearchPane::runSearch(Kind kind, const QString &text, bool quoted,
                                                          std::optional<int> languageID)
{
    datastore::Library &lib = m_services.library();
    // Calls the language variant with the chosen language when there is one, the plain variant
    // otherwise, both with the same condition.
    const auto byCondition = [&](auto withoutLanguage, auto withLanguage, const SqlCondition &condition) {
        return languageID ? withLanguage(lib, condition, *languageID) : withoutLanguage(lib, condition);
    };
    // A refused expression ends the search before any statement runs; the
    // pointer is back before its message shows.
    const auto refused = [&](const Translation &t) {
        reportSearchSyntax(lib.messages(), t.syntax);
        return std::optional<datastore::RecordSet>();
    };

    // The busy cursor is held from here; every path that shows a message resets it first, and a
    // returned result drops it when the function ends.
    std::optional<browser::BusyCursor> busy(std::in_place);
    switch (kind) {
    case Kind::Keyword: {
        if (quoted) {
            // Quoted keyword text is matched inside the Keyword column with % on both sides, never
            // split into terms.
            const SqlCondition clause = SqlCondition::whereClause(
                SqlCondition::like(SearchColumn::Keyword, QLatin1Char('%') + text + QLatin1Char('%')));
            return byCondition(datastore::findByKeywordWhere, datastore::findByKeywordWhereLanguage, clause);
        }
        // Folded as the stored keys are: a lower case that turned one
        // character into two (İ) would never meet its key.
        const QString lower = datastore::nameKey(text);
        // Text holding " and " goes to the per-part join query, which also takes the count of
        // extra parts; other text is one set of terms against SearchWord.
        if (lower.contains(QStringLiteral(" and "))) {
            const Translation t = buildAndSearchWordQuery(lower);
            if (!t.isValid())
                return busy.reset(), refused(t);
            return languageID ? datastore::findBySearchWordsJoinLanguage(lib, t.condition, *languageID, t.extraParts)
                              : datastore::findBySearchWordsJoin(lib, t.condition, t.extraParts);
        }
        const Translation t = buildFieldCondition(lower, SearchColumn::SearchWord);
        if (!t.isValid())
            return busy.reset(), refused(t);
        return byCondition(datastore::findBySearchWordWhere, datastore::findBySearchWordWhereLanguage, t.condition);
    }
    case Kind::Author: {
        // The author text gets its outer quotes stripped once more; nothing left means no names to
        // search.
        const QString names = datastore::stripOuterQuotes(text);
        if (names.isEmpty()) {
            busy.reset();
            datastore::showInfoMessage(lib.messages(), EnterWords, datastore::PlainTitle);
            return std::nullopt;
        }
        // Each term is compared with the first, middle and last name columns, joined by OR.
        const Translation t = buildFieldCondition(
            names, {SearchColumn::AuthorFName, SearchColumn::AuthorMName, SearchColumn::AuthorLName});
        if (!t.isValid())
            return busy.reset(), refused(t);
        auto rows = byCondition(datastore::findByAuthorWhere, datastore::findByAuthorWhereLanguage, t.condition);
        // A failed query or a found author ends here; only an empty result tries the whole-text
        // fallback.
        if (!rows || rows->rowCount() > 0)
            return rows;
        // Several words found no author with any of them as a name: an
        // author whose first, middle or last name is the whole text.
        const SqlCondition whole = anyOf({SqlCondition::equals(SearchColumn::AuthorFName, text),
                                          SqlCondition::equals(SearchColumn::AuthorMName, text),
                                          SqlCondition::equals(SearchColumn::AuthorLName, text)});
        return byCondition(datastore::findByAuthorWhere, datastore::findByAuthorWhereLanguage, whole);
    }
    case Kind::Date: {
        QDate from = m_dates.from;
        QDate to = m_dates.to;
        // Reversed ends are swapped: From 10 March and To 1 March search 1 March to 10 March. A
        // null end is passed on unchanged.
        if (from.isValid() && to.isValid() && from > to)
            std::swap(from, to);
        return languageID ? datastore::findByDateRangeLanguage(lib, from, to, *languageID)
                          : datastore::findByDateRange(lib, from, to);
    }
    // Procedure names and comments pass the text to their own queries without translation.
    case Kind::ProcedureName:
        return languageID ? datastore::findCodeByNameLanguage(lib, text, *languageID)
                          : datastore::findCodeByName(lib, text);
    case Kind::Code: {
        if (quoted) {
            // Quoted code text is looked for inside either the Code or the ClassDI column.
            const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
            const SqlCondition inside = anyOf({SqlCondition::like(SearchColumn::Code, pattern),
                                               SqlCondition::like(SearchColumn::ClassDI, pattern)});
            return byCondition(datastore::findCodeWhere, datastore::findCodeWhereLanguage, inside);
        }
        // Unquoted code text goes through the translator against both columns, each column's term
        // tests joined by OR.
        const Translation t = buildFieldCondition(text, {SearchColumn::Code, SearchColumn::ClassDI});
        if (!t.isValid())
            return busy.reset(), refused(t);
        return byCondition(datastore::findCodeWhere, datastore::findCodeWhereLanguage, t.condition);
    }
    case Kind::Comment:
        return languageID ? datastore::findCodeByCommentLanguage(lib, text, *languageID)
                          : datastore::findCodeByComment(lib, text);
    }
    // Reached only for a kind outside the cases above.
    return std::nullopt;
}

void SearchPane::display()
{
    // The Procedure cell of the current row must itself be selected before the topic at that row's
    // key is displayed.
    const QModelIndex row = m_list->currentIndex().siblingAtColumn(TopicList::Procedure);
    if (row.isValid() && m_list->selectionModel()->isSelected(row))
        browser::displayTopic(m_services, m_topics->keyAt(row.row()), SearchDisplayCode);
    // Runs whether or not a topic was shown.
    adjustButton();
}

SearchPane *searchPaneOf(QWidget *paneWindow)
{
    // Only direct children are searched; a null window gives null.
    return paneWindow ? paneWindow->findChild<SearchPane *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace larkspan::search
