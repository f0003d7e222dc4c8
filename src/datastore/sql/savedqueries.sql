-- The saved queries stored in the supplied library. Each block starts with a
-- line "-- query: NAME" and runs to the next one. Parameters are positional
-- (?1, ?2, ...); text comparisons name the UNOCASE collation, and ufold() is
-- the case folding every connection registers. A name is looked up through
-- its stored key (the folded name, kept by the writers, with an ordinary
-- index); a row that has no key yet, written by another tool, is compared by
-- its name. Lists come back ordered by name, ignoring case; procedures for
-- export in the order they were stored.

-- query: qryWindowSizeRS
SELECT tWidth, tHeight, tLeft, tTop, leftChildIndex, rightChildIndex, wrap, leftChildWidth, rightChildWidth,
       fContentPos, fIndexPos, fSearchPos, fBookmarkPos
FROM tblWindowSize WHERE w_hID = 1

-- query: qryAppWithClassCount
-- In the order of the key index, which holds the names: no sort however many
-- applications there are (those another tool added without a key come first
-- until the next open).
SELECT a.appID, a.appName, (SELECT count(*) FROM tblClass c WHERE c.appID = a.appID) AS classCount
FROM tblApplication a WHERE a.appID <> 1
ORDER BY a.appNameKey, a.appName, a.appID

-- query: qryUnAppWithCount
SELECT (SELECT count(*) FROM tblClass WHERE appID = 1 AND classID <> 1) AS countChild
UNION ALL
SELECT (SELECT count(*) FROM tblCode WHERE classID = 1) AS countChild

-- query: qryClassWithCodeCountByAppID
SELECT c.classID, c.className, (SELECT count(*) FROM tblCode cd WHERE cd.classID = c.classID) AS codeCount
FROM tblClass c WHERE c.appID = ?1
ORDER BY c.className COLLATE UNOCASE, c.classID

-- query: qryCodeIDCodeNameByClassID
SELECT codeID, codeName FROM tblCode WHERE classID = ?1 ORDER BY codeName COLLATE UNOCASE, codeID

-- query: qryAllSearchWords
-- The key index holds the words too: they are read from it alone, in its
-- order, with no sort however many words there are (words another tool
-- added without a key come first until the next open).
SELECT searchWord FROM tblSearchWord ORDER BY searchWordKey, searchWord

-- query: qryMiniClassRSByClassID
SELECT className, classDI, classComment FROM tblClass WHERE classID = ?1

-- query: qryMiniCodeRSByCodeID
SELECT codeName, code, codeComment FROM tblCode WHERE codeID = ?1

-- query: qryFavorite
SELECT name, appName, Path, keyName, Id FROM (
    SELECT COALESCE(cd.codeName, '') AS name, COALESCE(a.appName, '') AS appName,
           COALESCE(NULLIF(cls.classPathInApp, ''), cls.className, '') AS Path, 'c' AS keyName, f.codeID AS Id
    FROM tblFavorite f
    LEFT JOIN tblCode cd ON cd.codeID = f.codeID
    LEFT JOIN tblClass cls ON cls.classID = cd.classID
    LEFT JOIN tblApplication a ON a.appID = cls.appID
    WHERE f.codeID IS NOT NULL
    UNION ALL
    SELECT COALESCE(cls.className, '') AS name, COALESCE(a.appName, '') AS appName,
           COALESCE(NULLIF(cls.classPathInApp, ''), cls.className, '') AS Path, 'f' AS keyName, f.classID AS Id
    FROM tblFavorite f
    LEFT JOIN tblClass cls ON cls.classID = f.classID
    LEFT JOIN tblApplication a ON a.appID = cls.appID
    WHERE f.codeID IS NULL
) ORDER BY name COLLATE UNOCASE, keyName, Id

-- query: qryApplicationRSByID
SELECT appID, appName, appPath, appComment, appVersion, keywordID FROM tblApplication WHERE appID = ?1

-- query: qryLanguageRSByAppID
SELECT DISTINCT l.language FROM tblClass c INNER JOIN tblLanguage l ON l.languageID = c.languageID
WHERE c.appID = ?1 ORDER BY l.language COLLATE UNOCASE

-- query: qryClassLanguageAppByClassID
SELECT c.className, c.classPathInApp, c.classComment, c.classDI, c.keywordID, l.language, a.appName
FROM tblClass c
LEFT JOIN tblLanguage l ON l.languageID = c.languageID
LEFT JOIN tblApplication a ON a.appID = c.appID
WHERE c.classID = ?1

-- query: qryCodeClassAppLanRSByCodeID
SELECT cd.codeName, cd.code, cd.codeComment, cd.keywordID, c.classPathInApp AS ClassPathInApp, c.className,
       a.appName, l.language
FROM tblCode cd
LEFT JOIN tblClass c ON c.classID = cd.classID
LEFT JOIN tblApplication a ON a.appID = c.appID
LEFT JOIN tblLanguage l ON l.languageID = c.languageID
WHERE cd.codeID = ?1

-- query: qryAppNameRS
SELECT appName FROM tblApplication ORDER BY appName COLLATE UNOCASE, appID

-- query: qryAppRSContainClass
SELECT a.appName FROM tblApplication a
WHERE EXISTS (SELECT 1 FROM tblClass c WHERE c.appID = a.appID)
ORDER BY a.appName COLLATE UNOCASE, a.appID

-- query: qryClassIDNameRSByAppID
SELECT classID, className FROM tblClass WHERE appID = ?1 ORDER BY className COLLATE UNOCASE, classID

-- query: qryLanguage
SELECT languageID, language FROM tblLanguage ORDER BY language COLLATE UNOCASE

-- query: qryKeywordRSWithAppID
SELECT k.keyword, k.keywordID, s.separatorDescription
FROM tblApplication a
INNER JOIN tblKeyword k ON k.keywordID = a.keywordID
LEFT JOIN tblSeparator s ON s.separatorID = k.separatorID
WHERE a.appID = ?1

-- query: qryKeywordRSWithClassID
SELECT k.keyword, k.keywordID, s.separatorDescription
FROM tblClass c
INNER JOIN tblKeyword k ON k.keywordID = c.keywordID
LEFT JOIN tblSeparator s ON s.separatorID = k.separatorID
WHERE c.classID = ?1

-- query: qryKeywordRSWithCodeID
SELECT k.keyword, k.keywordID, s.separatorDescription
FROM tblCode cd
INNER JOIN tblKeyword k ON k.keywordID = cd.keywordID
LEFT JOIN tblSeparator s ON s.separatorID = k.separatorID
WHERE cd.codeID = ?1

-- query: qryAuthorsRSByOwner
SELECT au.authorID, au.authorFName, au.authorMName, au.authorLName
FROM tbl_Author_Link al INNER JOIN tblAuthor au ON au.authorID = al.authorID
WHERE al.ownerID = ?1 AND al.ownerTableID = ?2
ORDER BY au.authorLName COLLATE UNOCASE, au.authorFName COLLATE UNOCASE, au.authorID

-- query: qryAuthorRSByID
SELECT authorFName, authorMName, authorLName FROM tblAuthor WHERE authorID = ?1

-- query: qryAuthorRSByName
SELECT authorID FROM tblAuthor
WHERE (authorLNameKey = ufold(?2) OR (authorLNameKey IS NULL AND authorLName = ?2 COLLATE UNOCASE)) AND (authorFNameKey = ufold(?1) OR (authorFNameKey IS NULL AND authorFName = ?1 COLLATE UNOCASE))
  AND COALESCE(authorMName, '') = ''
ORDER BY authorID

-- query: qryAuthorRSByFullName
SELECT authorID FROM tblAuthor
WHERE (authorLNameKey = ufold(?2) OR (authorLNameKey IS NULL AND authorLName = ?2 COLLATE UNOCASE)) AND (authorFNameKey = ufold(?1) OR (authorFNameKey IS NULL AND authorFName = ?1 COLLATE UNOCASE))
  AND authorMName = ?3 COLLATE UNOCASE
ORDER BY authorID

-- query: qryAuthorsLinkRSByAuthorID
SELECT ownerID, authorID, ownerTableID FROM tbl_Author_Link WHERE authorID = ?1

-- query: qryCodeCommentCodeByClassID
SELECT codeID, codeComment FROM tblCode WHERE classID = ?1 ORDER BY codeID

-- query: qryCodeCommentCodeByID
SELECT code, codeComment FROM tblCode WHERE codeID = ?1

-- query: qryCodeNameCommentCodeByClassID
SELECT codeName, code, codeComment FROM tblCode WHERE classID = ?1 ORDER BY codeID

-- query: qryClassRSByAppID
SELECT classID, className, classPathInApp AS ClassPathInApp, classComment, classDI, languageID
FROM tblClass WHERE appID = ?1 ORDER BY className COLLATE UNOCASE, classID

-- query: qryClassDICommentLanIDByID
SELECT classDI, classComment, languageID FROM tblClass WHERE classID = ?1

-- query: qryDateRSByOwner
SELECT d.dDate FROM tbl_date_link dl INNER JOIN tblDate d ON d.dateID = dl.dateID
WHERE dl.ownerID = ?1 AND dl.ownerTableID = ?2 ORDER BY d.dDate

-- query: qryAppIDUsingAppName
SELECT appID FROM tblApplication WHERE (appNameKey = ufold(?1) OR (appNameKey IS NULL AND appName = ?1 COLLATE UNOCASE)) ORDER BY appID LIMIT 1

-- query: qryAppNameByAppPath
SELECT appName FROM tblApplication WHERE appPath = ?1 COLLATE UNOCASE ORDER BY appID LIMIT 1

-- query: qryAppNameByID
SELECT appName FROM tblApplication WHERE appID = ?1

-- query: qryAppPathByID
SELECT appPath FROM tblApplication WHERE appID = ?1

-- query: qryAppIDByClassID
SELECT appID FROM tblClass WHERE classID = ?1

-- query: qryClassNameByID
SELECT className FROM tblClass WHERE classID = ?1

-- query: qryClassPathInAppByClassID
SELECT classPathInApp FROM tblClass WHERE classID = ?1

-- query: qryClassIDByClassNameClassPathAppID
SELECT classID FROM tblClass
WHERE appID = ?3 AND (classNameKey = ufold(?1) OR (classNameKey IS NULL AND className = ?1 COLLATE UNOCASE))
  AND COALESCE(classPathInApp, '') = ?2 COLLATE UNOCASE
ORDER BY classID LIMIT 1

-- query: qryClassIDByAppNameClassName
SELECT c.classID FROM tblClass c INNER JOIN tblApplication a ON a.appID = c.appID
WHERE (a.appNameKey = ufold(?1) OR (a.appNameKey IS NULL AND a.appName = ?1 COLLATE UNOCASE)) AND (c.classNameKey = ufold(?2) OR (c.classNameKey IS NULL AND c.className = ?2 COLLATE UNOCASE))
ORDER BY c.classID LIMIT 1

-- query: qryCodeNameByID
SELECT codeName FROM tblCode WHERE codeID = ?1

-- query: qryCodeIDByCodeNameClassID
SELECT codeID FROM tblCode WHERE classID = ?2 AND (codeNameKey = ufold(?1) OR (codeNameKey IS NULL AND codeName = ?1 COLLATE UNOCASE))
ORDER BY codeID LIMIT 1

-- query: qryKeywordIDByCodeID
SELECT keywordID FROM tblCode WHERE codeID = ?1

-- query: qryLanguageID
SELECT languageID FROM tblLanguage WHERE (languageKey = ufold(?1) OR (languageKey IS NULL AND language = ?1 COLLATE UNOCASE)) ORDER BY languageID LIMIT 1

-- query: qryLanguageIDByClassID
SELECT languageID FROM tblClass WHERE classID = ?1

-- query: qryLanguageIDByCodeID
SELECT c.languageID FROM tblCode cd INNER JOIN tblClass c ON c.classID = cd.classID WHERE cd.codeID = ?1

-- query: qryLanguageByClassID
SELECT l.language FROM tblClass c INNER JOIN tblLanguage l ON l.languageID = c.languageID WHERE c.classID = ?1

-- query: qryLanguageByCodeID
SELECT l.language FROM tblCode_Link_Language cl INNER JOIN tblLanguage l ON l.languageID = cl.languageID
WHERE cl.codeID = ?1

-- query: qrySeparatorByID
SELECT separator FROM tblSeparator WHERE separatorID = ?1

-- query: qryAppIDClassIDRSByCodeID
SELECT c.appID, c.classID FROM tblCode cd INNER JOIN tblClass c ON c.classID = cd.classID WHERE cd.codeID = ?1

-- query: qryCountCodeKeywordLinksByAppID
SELECT count(*) FROM tblKeyword_link_searchWord
WHERE keywordID IN (SELECT cd.keywordID FROM tblCode cd INNER JOIN tblClass c ON c.classID = cd.classID
                    WHERE c.appID = ?1)

-- query: qryCountCodeKeywordsByAppID
SELECT count(*) FROM tblKeyword
WHERE keywordID IN (SELECT cd.keywordID FROM tblCode cd INNER JOIN tblClass c ON c.classID = cd.classID
                    WHERE c.appID = ?1)

-- query: qryCountClassKeywordLinksByAppID
SELECT count(*) FROM tblKeyword_link_searchWord WHERE keywordID IN (SELECT keywordID FROM tblClass WHERE appID = ?1)

-- query: qryCountClassKeywordsByAppID
SELECT count(*) FROM tblKeyword WHERE keywordID IN (SELECT keywordID FROM tblClass WHERE appID = ?1)

-- query: qryCountCodeKeywordLinksByClassID
SELECT count(*) FROM tblKeyword_link_searchWord WHERE keywordID IN (SELECT keywordID FROM tblCode WHERE classID = ?1)

-- query: qryCountCodeKeywordsByClassID
SELECT count(*) FROM tblKeyword WHERE keywordID IN (SELECT keywordID FROM tblCode WHERE classID = ?1)

-- query: qryCountCodeByAppID
SELECT count(*) FROM tblCode cd INNER JOIN tblClass c ON c.classID = cd.classID WHERE c.appID = ?1

-- query: qrySeparatorKeywordSearchWordsBySearchWords
-- The parameter holds the words joined by ','. It is split into whole words
-- first: a word may hold an apostrophe itself ("don't"), and looking for a
-- quoted word inside the joined text would then also find "t" and "don".
WITH RECURSIVE words(word, rest) AS (
    SELECT '', ?1 || ''','''
    UNION ALL
    SELECT substr(rest, 1, instr(rest, ''',''') - 1), substr(rest, instr(rest, ''',''') + 3)
    FROM words WHERE rest <> ''
)
SELECT k.keyword, sw.searchWord, s.separator, k.separatorID, k.keywordID
FROM tblKeyword k
INNER JOIN tblKeyword_link_searchWord kl ON kl.keywordID = k.keywordID
INNER JOIN tblSearchWord sw ON sw.searchWordID = kl.searchWordID
LEFT JOIN tblSeparator s ON s.separatorID = k.separatorID
WHERE sw.searchWordID IN (SELECT s.searchWordID FROM words w INNER JOIN tblSearchWord s
                          ON (s.searchWordKey = ufold(w.word) OR (s.searchWordKey IS NULL AND s.searchWord = w.word COLLATE UNOCASE))
                          WHERE w.word <> '')
ORDER BY k.keywordID, sw.searchWordID

-- query: qrySearchWordIDBySearchWord
SELECT searchWordID FROM tblSearchWord WHERE (searchWordKey = ufold(?1) OR (searchWordKey IS NULL AND searchWord = ?1 COLLATE UNOCASE))
ORDER BY searchWordID LIMIT 1

-- query: qrySearchWordIDByKeywordIDSearchWordID
SELECT searchWordID FROM tblKeyword_link_searchWord WHERE keywordID = ?1 AND searchWordID = ?2 LIMIT 1

-- query: qryKeywordIDByAppID
SELECT keywordID FROM tblApplication WHERE appID = ?1

-- query: qryKeywordIDByClassID
SELECT keywordID FROM tblClass WHERE classID = ?1

-- query: qryAuthorIDByName
SELECT authorID FROM tblAuthor
WHERE (authorLNameKey = ufold(?3) OR (authorLNameKey IS NULL AND authorLName = ?3 COLLATE UNOCASE)) AND (authorFNameKey = ufold(?1) OR (authorFNameKey IS NULL AND authorFName = ?1 COLLATE UNOCASE))
  AND COALESCE(authorMName, '') = ?2 COLLATE UNOCASE
ORDER BY authorID LIMIT 1

-- query: qryAuthorIDFromAuthorLink
SELECT authorID FROM tbl_Author_Link WHERE ownerID = ?1 AND authorID = ?2 AND ownerTableID = ?3 LIMIT 1

-- query: qryClassIDByClassNameAppID
SELECT classID FROM tblClass WHERE appID = ?2 AND (classNameKey = ufold(?1) OR (classNameKey IS NULL AND className = ?1 COLLATE UNOCASE)) ORDER BY classID

-- query: qryCommonWordRS
SELECT commonWord FROM tblCommonWord ORDER BY commonWord COLLATE UNOCASE

-- query: qryCommonWordRSByWord
SELECT commonWord FROM tblCommonWord WHERE (commonWordKey = ufold(?1) OR (commonWordKey IS NULL AND commonWord = ?1 COLLATE UNOCASE))

-- query: qryStatusRSByLanguage
SELECT Status FROM tblLanguage WHERE (languageKey = ufold(?1) OR (languageKey IS NULL AND language = ?1 COLLATE UNOCASE))

-- query: qryClassIDCodeIDRSByLanguage
SELECT c.classID AS classID, NULL AS codeID
FROM tblClass c INNER JOIN tblLanguage l ON l.languageID = c.languageID
WHERE (l.languageKey = ufold(?1) OR (l.languageKey IS NULL AND l.language = ?1 COLLATE UNOCASE))
UNION ALL
SELECT NULL AS classID, cl.codeID AS codeID
FROM tblCode_Link_Language cl INNER JOIN tblLanguage l ON l.languageID = cl.languageID
WHERE (l.languageKey = ufold(?1) OR (l.languageKey IS NULL AND l.language = ?1 COLLATE UNOCASE))

-- query: qryClassDIByClassID
SELECT classDI FROM tblClass WHERE classID = ?1

-- query: qryClassCodeRSByCodeID
SELECT c.classDI, cd.codeName, cd.classID FROM tblCode cd INNER JOIN tblClass c ON c.classID = cd.classID
WHERE cd.codeID = ?1

-- query: qryOldNewCodeIDRSByClassID
-- Procedures that share a name (overloads) pair up in the order they were
-- stored, which is the order they were copied in: one row per procedure.
WITH o AS (SELECT codeID, codeName, row_number() OVER (PARTITION BY codeName ORDER BY codeID) AS k
           FROM tblCode WHERE classID = ?1),
     n AS (SELECT codeID, codeName, row_number() OVER (PARTITION BY codeName ORDER BY codeID) AS k
           FROM tblCode WHERE classID = ?2)
SELECT o.codeID AS oldID, n.codeID AS newID
FROM o INNER JOIN n ON n.codeName = o.codeName AND n.k = o.k
ORDER BY o.codeID

-- query: qryKeywordIDFromTblCodeByClassID
SELECT keywordID FROM tblCode WHERE classID = ?1 ORDER BY codeID

-- query: qryCodeClassAppRSByComment
SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID INNER JOIN tblCode cd ON cls.classID = cd.classID
WHERE cd.codeComment LIKE ?1
UNION
SELECT a.appName, a.appID, 0, 'N/A', 0, 'N/A' FROM tblApplication a WHERE a.appComment LIKE ?1
UNION
SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A'
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID
WHERE cls.classComment LIKE ?1

-- query: qryCodeClassAppRSByCommentForASP
SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID INNER JOIN tblCode cd ON cls.classID = cd.classID
WHERE cls.languageID = ?2 AND cd.codeComment LIKE ?1
  AND EXISTS (SELECT 1 FROM tblCode_Link_Language cl WHERE cl.codeID = cd.codeID)
UNION
SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A'
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID
WHERE cls.languageID = ?2 AND cls.classComment LIKE ?1

-- query: qryCodeClassAppRSByCommentForScript
-- The procedure's own language by its key (+ keeps the language out of the
-- look-up), also while the engine has no statistics of the language links.
SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID INNER JOIN tblCode cd ON cls.classID = cd.classID
WHERE cd.codeComment LIKE ?1
  AND (cls.languageID = ?2
       OR EXISTS (SELECT 1 FROM tblCode_Link_Language cl WHERE cl.codeID = cd.codeID AND +cl.languageID = ?2))
UNION
SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A'
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID
WHERE cls.languageID = ?2 AND cls.classComment LIKE ?1

-- query: qryCodeClassAppRSByCommentForOthers
SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID INNER JOIN tblCode cd ON cls.classID = cd.classID
WHERE cls.languageID = ?2 AND cd.codeComment LIKE ?1
UNION
SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A'
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID
WHERE cls.languageID = ?2 AND cls.classComment LIKE ?1

-- query: qryCodeClassAppRSByName
-- The name as typed, with its wildcards; without any it is the whole name.
SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID INNER JOIN tblCode cd ON cls.classID = cd.classID
WHERE cd.codeName LIKE ?1

-- query: qryCodeClassAppRSByNameLanguage
-- The language groups of every search: pages (6, 9) by the class's language
-- and only procedures with a language row; scripts (7, 8) by the class's or
-- the procedure's own language (looked up by the procedure's key, as in
-- qryCodeClassAppRSByCommentForScript); any other by the class's language.
SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID INNER JOIN tblCode cd ON cls.classID = cd.classID
WHERE cd.codeName LIKE ?1
  AND CASE WHEN ?2 IN (6, 9)
           THEN cls.languageID = ?2 AND EXISTS (SELECT 1 FROM tblCode_Link_Language cl WHERE cl.codeID = cd.codeID)
           WHEN ?2 IN (7, 8)
           THEN cls.languageID = ?2
                OR EXISTS (SELECT 1 FROM tblCode_Link_Language cl WHERE cl.codeID = cd.codeID AND +cl.languageID = ?2)
           ELSE cls.languageID = ?2 END

-- query: qryCodeClassAppRSWithSearchWordCodeName
-- The word is looked up once, through its key, then every level is reached
-- through the link and keyword indexes.
WITH w AS (SELECT searchWordID FROM tblSearchWord WHERE (searchWordKey = ufold(?2) OR (searchWordKey IS NULL AND searchWord = ?2 COLLATE UNOCASE)))
SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID INNER JOIN tblCode cd ON cls.classID = cd.classID
INNER JOIN tblKeyword_link_searchWord kl ON kl.keywordID = cd.keywordID
WHERE kl.searchWordID IN w
UNION
SELECT a.appName, a.appID, 0, 'N/A', 0, 'N/A'
FROM tblApplication a
INNER JOIN tblKeyword_link_searchWord kl ON kl.keywordID = a.keywordID
WHERE kl.searchWordID IN w
UNION
SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A'
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID
INNER JOIN tblKeyword_link_searchWord kl ON kl.keywordID = cls.keywordID
WHERE kl.searchWordID IN w
