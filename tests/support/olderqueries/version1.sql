-- The saved queries of a library of version 1 (before the name keys) that differ
-- from this build's, as the build of that version stored them. The tests make older libraries with them.

-- query: qryAppWithClassCount
SELECT a.appID, a.appName, (SELECT count(*) FROM tblClass c WHERE c.appID = a.appID) AS classCount
FROM tblApplication a WHERE a.appID <> 1
ORDER BY a.appName COLLATE UNOCASE, a.appID

-- query: qryAllSearchWords
SELECT searchWord FROM tblSearchWord ORDER BY searchWord COLLATE UNOCASE

-- query: qryAuthorRSByName
SELECT authorID FROM tblAuthor
WHERE authorFName = ?1 COLLATE UNOCASE AND authorLName = ?2 COLLATE UNOCASE AND COALESCE(authorMName, '') = ''
ORDER BY authorID

-- query: qryAuthorRSByFullName
SELECT authorID FROM tblAuthor
WHERE authorFName = ?1 COLLATE UNOCASE AND authorLName = ?2 COLLATE UNOCASE AND authorMName = ?3 COLLATE UNOCASE
ORDER BY authorID

-- query: qryAppIDUsingAppName
SELECT appID FROM tblApplication WHERE appName = ?1 COLLATE UNOCASE ORDER BY appID LIMIT 1

-- query: qryClassIDByClassNameClassPathAppID
SELECT classID FROM tblClass
WHERE className = ?1 COLLATE UNOCASE AND COALESCE(classPathInApp, '') = ?2 COLLATE UNOCASE AND appID = ?3
ORDER BY classID LIMIT 1

-- query: qryClassIDByAppNameClassName
SELECT c.classID FROM tblClass c INNER JOIN tblApplication a ON a.appID = c.appID
WHERE a.appName = ?1 COLLATE UNOCASE AND c.className = ?2 COLLATE UNOCASE
ORDER BY c.classID LIMIT 1

-- query: qryCodeIDByCodeNameClassID
SELECT codeID FROM tblCode WHERE codeName = ?1 COLLATE UNOCASE AND classID = ?2 ORDER BY codeID LIMIT 1

-- query: qryLanguageID
SELECT languageID FROM tblLanguage WHERE language = ?1 COLLATE UNOCASE ORDER BY languageID LIMIT 1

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
WHERE EXISTS (SELECT 1 FROM words w WHERE w.word <> '' AND w.word = sw.searchWord COLLATE UNOCASE)
ORDER BY k.keywordID, sw.searchWordID

-- query: qrySearchWordIDBySearchWord
SELECT searchWordID FROM tblSearchWord WHERE searchWord = ?1 COLLATE UNOCASE ORDER BY searchWordID LIMIT 1

-- query: qryAuthorIDByName
SELECT authorID FROM tblAuthor
WHERE authorFName = ?1 COLLATE UNOCASE AND COALESCE(authorMName, '') = ?2 COLLATE UNOCASE
  AND authorLName = ?3 COLLATE UNOCASE
ORDER BY authorID LIMIT 1

-- query: qryClassIDByClassNameAppID
SELECT classID FROM tblClass WHERE className = ?1 COLLATE UNOCASE AND appID = ?2 ORDER BY classID

-- query: qryCommonWordRSByWord
SELECT commonWord FROM tblCommonWord WHERE commonWord = ?1 COLLATE UNOCASE

-- query: qryStatusRSByLanguage
SELECT Status FROM tblLanguage WHERE language = ?1 COLLATE UNOCASE

-- query: qryClassIDCodeIDRSByLanguage
SELECT c.classID AS classID, NULL AS codeID
FROM tblClass c INNER JOIN tblLanguage l ON l.languageID = c.languageID
WHERE l.language = ?1 COLLATE UNOCASE
UNION ALL
SELECT NULL AS classID, cl.codeID AS codeID
FROM tblCode_Link_Language cl INNER JOIN tblLanguage l ON l.languageID = cl.languageID
WHERE l.language = ?1 COLLATE UNOCASE

-- query: qryCodeClassAppRSWithSearchWordCodeName
-- The word is looked up once, then every level is reached through the link
-- and keyword indexes. Joining tblSearchWord in each branch instead lets the
-- planner scan every procedure and class, since no index serves UNOCASE.
WITH w AS (SELECT searchWordID FROM tblSearchWord WHERE searchWord = ?2 COLLATE UNOCASE)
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
