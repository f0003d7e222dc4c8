#pragma once

#include "searchdates.h"

#include <QObject>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace larkspan::datastore {
class RecordSet;
}

namespace larkspan::browser {
class BrowserServices;
class PaneWindow;
}

namespace larkspan::search {

class TopicList;

// `fSearch`, the search pane: the user types words, picks what to search
// (keyword, author, date, procedure name, code or comment) and optionally a
// language, lists the topics found and displays one of them. Lives on the
// pane window the browser creates, whose controls it builds.
class SearchPane final : public QObject
{
    Q_OBJECT

public:
    SearchPane(browser::PaneWindow &pane, browser::BrowserServices &services, SearchDates &dates);

    // The search of the pane's text for the selected kind (List Topic; also
    // the date dialog's Search).
    void listTopics();
    // The selected topic on the page, or its application in the editor.
    void display();
    // Display enabled with rows in the list, List Topic with a text.
    void adjustButton();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Keyword, Author, Date, ProcedureName, Code, Comment };

    void buildControls(QWidget &content);
    void fillSearchLanguages();
    void adjustLanguageCombo();
    void enterPressed();
    void openDateDialog();
    Kind selectedKind() const;
    // Runs the statement(s) of the search; nullopt after a syntax message
    // or a reported statement failure.
    std::optional<datastore::RecordSet> runSearch(Kind kind, const QString &text, bool quoted,
                                                  std::optional<int> languageID);

    browser::BrowserServices &m_services;
    SearchDates &m_dates;
    QLineEdit *m_text = nullptr;
    QRadioButton *m_keyword = nullptr;
    QRadioButton *m_author = nullptr;
    QRadioButton *m_date = nullptr;
    QRadioButton *m_function = nullptr;
    QRadioButton *m_code = nullptr;
    QRadioButton *m_comment = nullptr;
    QCheckBox *m_languageCheck = nullptr;
    QComboBox *m_language = nullptr;
    TopicList *m_topics = nullptr;
    QTreeView *m_list = nullptr;
    QPushButton *m_listTopic = nullptr;
    QPushButton *m_display = nullptr;
};

// The pane's behaviour on the search pane's window; null when not attached.
SearchPane *searchPaneOf(QWidget *paneWindow);

} // namespace larkspan::search
