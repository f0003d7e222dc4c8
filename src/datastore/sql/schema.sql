-- The supplied, empty library as the first version of the file: every
-- table, the reserved and supplied rows and settings row 1. The build runs
-- this script, then the same upgrade that brings an older library up to
-- date at open (upgrade.cpp): the name keys with their indexes, the index
-- the comment searches read, the column that keeps each imported file's
-- form with its class (tblClass.classFileForm), and the saved queries of
-- savedqueries.sql in tblSavedQuery.
--
-- Text columns carry no collation of their own: statements that compare text
-- name the UNOCASE collation, which every connection of the program
-- registers, so the file stays readable by the standard sqlite3 shell. Names
-- are looked up through key columns (the folded name) with ordinary indexes,
-- which the shell can read and write too.

PRAGMA page_size = 4096;
PRAGMA user_version = 1;

CREATE TABLE tblApplication (
    appID       INTEGER PRIMARY KEY AUTOINCREMENT,
    appName     TEXT,
    appPath     TEXT,
    appComment  TEXT,
    appVersion  TEXT,
    keywordID   INTEGER
);
CREATE INDEX idxApplicationKeywordID ON tblApplication (keywordID);

CREATE TABLE tblClass (
    classID         INTEGER PRIMARY KEY AUTOINCREMENT,
    className       TEXT,
    appID           INTEGER,
    languageID      INTEGER,
    classPathInApp  TEXT,
    classComment    TEXT,
    classDI         TEXT,
    keywordID       INTEGER
);
CREATE INDEX idxClassAppID ON tblClass (appID);
CREATE INDEX idxClassKeywordID ON tblClass (keywordID);
CREATE INDEX idxClassLanguageID ON tblClass (languageID);

CREATE TABLE tblCode (
    codeID       INTEGER PRIMARY KEY AUTOINCREMENT,
    codeName     TEXT,
    code         TEXT,
    codeComment  TEXT,
    classID      INTEGER,
    keywordID    INTEGER
);
CREATE INDEX idxCodeClassID ON tblCode (classID);
CREATE INDEX idxCodeKeywordID ON tblCode (keywordID);

CREATE TABLE tblCode_Link_Language (
    codeID      INTEGER,
    languageID  INTEGER
);
CREATE INDEX idxCodeLanguageCodeID ON tblCode_Link_Language (codeID);
CREATE INDEX idxCodeLanguageLanguageID ON tblCode_Link_Language (languageID);

CREATE TABLE tblFavorite (
    appID    INTEGER,
    classID  INTEGER,
    codeID   INTEGER
);
CREATE INDEX idxFavoriteClassID ON tblFavorite (classID);
CREATE INDEX idxFavoriteCodeID ON tblFavorite (codeID);

CREATE TABLE tblKeyword (
    keywordID    INTEGER PRIMARY KEY,
    keyword      TEXT,
    separatorID  INTEGER
);

CREATE TABLE tblKeyword_link_searchWord (
    keywordID     INTEGER,
    searchWordID  INTEGER
);
CREATE INDEX idxKeywordLinkKeywordID ON tblKeyword_link_searchWord (keywordID, searchWordID);
CREATE INDEX idxKeywordLinkSearchWordID ON tblKeyword_link_searchWord (searchWordID);

CREATE TABLE tblSearchWord (
    searchWordID  INTEGER PRIMARY KEY,
    searchWord    TEXT
);
CREATE INDEX idxSearchWordNoCase ON tblSearchWord (searchWord COLLATE NOCASE);

CREATE TABLE tblAuthor (
    authorID     INTEGER PRIMARY KEY,
    authorFName  TEXT,
    authorMName  TEXT,
    authorLName  TEXT
);

CREATE TABLE tbl_Author_Link (
    ownerID       INTEGER,
    authorID      INTEGER,
    ownerTableID  INTEGER
);
CREATE INDEX idxAuthorLinkOwner ON tbl_Author_Link (ownerTableID, ownerID);
CREATE INDEX idxAuthorLinkAuthorID ON tbl_Author_Link (authorID);

-- dDate holds ISO dates, YYYY-MM-DD.
CREATE TABLE tblDate (
    dateID  INTEGER PRIMARY KEY,
    dDate   TEXT
);
CREATE INDEX idxDateDDate ON tblDate (dDate);

CREATE TABLE tbl_date_link (
    ownerID       INTEGER,
    dateID        INTEGER,
    ownerTableID  INTEGER
);
CREATE INDEX idxDateLinkOwner ON tbl_date_link (ownerTableID, ownerID);
CREATE INDEX idxDateLinkDateID ON tbl_date_link (dateID);

-- Status: 1 for a language the user added, 0 for a supplied one.
CREATE TABLE tblLanguage (
    languageID  INTEGER PRIMARY KEY,
    language    TEXT,
    Status      INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE tblIDsToDelete (
    ID  INTEGER
);

CREATE TABLE tblCommonWord (
    commonWord  TEXT
);

CREATE TABLE tblSeparator (
    separatorID           INTEGER PRIMARY KEY,
    separator             TEXT,
    separatorDescription  TEXT
);

-- The single settings row. Geometry and widths are 32-bit twips; wrap is 0 or 1.
CREATE TABLE tblWindowSize (
    w_hID            INTEGER PRIMARY KEY AUTOINCREMENT,
    tWidth           INTEGER,
    tHeight          INTEGER,
    tLeft            INTEGER,
    tTop             INTEGER,
    leftChildIndex   INTEGER,
    rightChildIndex  INTEGER,
    wrap             INTEGER,
    leftChildWidth   INTEGER,
    rightChildWidth  INTEGER,
    fContentPos      TEXT,
    fIndexPos        TEXT,
    fSearchPos       TEXT,
    fBookmarkPos     TEXT
);

-- The saved queries, called by name with positional parameters (?1, ?2, ...).
CREATE TABLE tblSavedQuery (
    queryName  TEXT PRIMARY KEY COLLATE NOCASE,
    queryText  TEXT NOT NULL
);

-- Reserved rows: never edited, renamed or deleted.
INSERT INTO tblApplication (appID, appName) VALUES (1, 'Application Undefined');
INSERT INTO tblClass (classID, className, appID, languageID) VALUES (1, 'Class/Module Undefined', 1, 15);

-- Supplied languages. The program relies on these identifiers.
INSERT INTO tblLanguage (languageID, language, Status) VALUES
    (1, 'Visual Basic', 0),
    (2, 'Java/C#', 0),
    (4, 'C++', 0),
    (5, 'C', 0),
    (6, 'ASP', 0),
    (7, 'JavaScript', 0),
    (8, 'VBScript', 0),
    (9, 'HTML', 0),
    (10, 'C/C++ Header', 0),
    (11, 'Header File', 0),
    (15, 'Undefined', 0);

INSERT INTO tblSeparator (separatorID, separator, separatorDescription) VALUES
    (1, ' ', 'Space ( )'),
    (2, ',', 'Comma (,)'),
    (3, ';', 'Semicolon (;)'),
    (4, ':', 'Colon (:)');

-- Settings row 1 with the default sides: contents and index on the left,
-- search and favorites on the right.
INSERT INTO tblWindowSize (w_hID, tWidth, tHeight, tLeft, tTop, leftChildIndex, rightChildIndex, wrap,
                           leftChildWidth, rightChildWidth, fContentPos, fIndexPos, fSearchPos, fBookmarkPos)
VALUES (1, 12000, 9000, 600, 600, 1, 0, 0, 3600, 3600, 'left', 'left', 'right', 'right');
