#include "windowsettings.h"

namespace larkspan::datastore {

namespace {

constexpr int OpenPanePositionsCode = 10898;
constexpr int WindowSizeRowExistsCode = 10900;
constexpr int InsertWindowSizeCode = 10901;
constexpr int UpdateWindowSizeCode = 10902;
constexpr int SavePanePositionsCode = 10961;

Params geometry(int width, int height, int left, int top, int leftIndex, int rightIndex, bool wrap, int leftWidth,
                int rightWidth)
{
    return {width, height, left, top, leftIndex, rightIndex, wrap, leftWidth, rightWidth};
}

// The key is written as 1: every other statement addresses row 1, and
// the table's own numbering would give 2 once row 1 had ever existed.
QString insertStatement()
{
    return QStringLiteral("INSERT INTO tblWindowSize (w_hID, tWidth, tHeight, tLeft, tTop, leftChildIndex, "
                          "rightChildIndex, wrap, leftChildWidth, rightChildWidth) "
                          "VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
}

QString updateStatement()
{
    return QStringLiteral("UPDATE tblWindowSize SET tWidth = ?1, tHeight = ?2, tLeft = ?3, tTop = ?4, "
                          "leftChildIndex = ?5, rightChildIndex = ?6, wrap = ?7, leftChildWidth = ?8, "
                          "rightChildWidth = ?9 WHERE w_hID = 1");
}

} // namespace

std::optional<RecordSet> openPanePositions(const Library &lib)
{
    return runQuery(lib, OpenPanePositionsCode,
                    QStringLiteral("SELECT fContentPos, fIndexPos, fSearchPos, fBookmarkPos FROM tblWindowSize "
                                   "WHERE w_hID = 1"));
}

bool windowSizeRowExists(const Library &lib)
{
    const auto rs = runQuery(lib, WindowSizeRowExistsCode, QStringLiteral("SELECT * FROM tblWindowSize WHERE w_hID = 1"));
    return rs && !rs->isEmpty();
}

bool insertWindowSize(const Library &lib, int width, int height, int left, int top, int leftIndex, int rightIndex,
                      bool wrap, int leftWidth, int rightWidth)
{
    return runStatement(lib, InsertWindowSizeCode, insertStatement(),
                        geometry(width, height, left, top, leftIndex, rightIndex, wrap, leftWidth, rightWidth));
}

bool updateWindowSize(const Library &lib, int width, int height, int left, int top, int leftIndex, int rightIndex,
                      bool wrap, int leftWidth, int rightWidth)
{
    return runStatement(lib, UpdateWindowSizeCode, updateStatement(),
                        geometry(width, height, left, top, leftIndex, rightIndex, wrap, leftWidth, rightWidth));
}

bool savePanePositions(const Library &lib, const QString &contentPos, const QString &searchPos,
                       const QString &indexPos, const QString &bookmarkPos)
{
    // The dialog passes contents, search, index, favorites, while the row is
    // read as contents, index, search, favorites: each column names its own
    // argument, so neither order can shift a side into a neighbour's column.
    return runStatement(lib, SavePanePositionsCode,
                        QStringLiteral("UPDATE tblWindowSize SET fContentPos = ?1, fSearchPos = ?2, fIndexPos = ?3, "
                                       "fBookmarkPos = ?4 WHERE w_hID = 1"),
                        {contentPos, searchPos, indexPos, bookmarkPos});
}

std::optional<WindowSettings> readWindowSettings(const Library &lib)
{
    const auto rs = openWindowSizeRS(lib);
    if (!rs || rs->isEmpty())
        return std::nullopt;
    const auto number = [&](QStringView column) { return static_cast<int>(rs->integer(0, column)); };
    WindowSettings s;
    s.width = number(u"tWidth");
    s.height = number(u"tHeight");
    s.left = number(u"tLeft");
    s.top = number(u"tTop");
    s.leftChildIndex = number(u"leftChildIndex");
    s.rightChildIndex = number(u"rightChildIndex");
    s.wrap = rs->value(0, u"wrap").toBool();
    s.leftChildWidth = number(u"leftChildWidth");
    s.rightChildWidth = number(u"rightChildWidth");
    // A Null side reads as the empty text: that pane is not docked.
    s.contentPos = rs->text(0, u"fContentPos");
    s.indexPos = rs->text(0, u"fIndexPos");
    s.searchPos = rs->text(0, u"fSearchPos");
    s.bookmarkPos = rs->text(0, u"fBookmarkPos");
    return s;
}

bool saveWindowSize(const Library &lib, const WindowSettings &s)
{
    // A library that cannot be written here, or that another program writes
    // (or holds whole) just now, keeps the row it has, and nothing is said:
    // the window's place is no change the user asked for, and the windows
    // that could show a box are gone by now.
    const auto quiet = [](const Error &error) { return cannotBeWritten(error) || isBusy(error); };
    auto db = lib.db();
    if (!db) {
        lib.report(WindowSizeRowExistsCode, db.error());
        return false;
    }
    const auto found = (*db)->query(QStringLiteral("SELECT 1 FROM tblWindowSize WHERE w_hID = 1"));
    if (!found) {
        if (!quiet(found.error()))
            lib.report(WindowSizeRowExistsCode, found.error());
        return false;
    }
    const bool exists = !found->isEmpty();
    auto written = (*db)->execute(exists ? updateStatement() : insertStatement(),
                                  geometry(s.width, s.height, s.left, s.top, s.leftChildIndex, s.rightChildIndex,
                                           s.wrap, s.leftChildWidth, s.rightChildWidth));
    if (!written && !quiet(written.error()))
        lib.report(exists ? UpdateWindowSizeCode : InsertWindowSizeCode, written.error());
    return written.ok();
}

} // namespace larkspan::datastore
