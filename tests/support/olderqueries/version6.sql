-- The saved queries of a library of version 6 that differ from this build's, as the builds of that
-- version stored them before the searches with a language looked a procedure's own language up by its
-- key. The tests make older libraries with them.

-- query: qryCodeClassAppRSByCommentForScript
SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID INNER JOIN tblCode cd ON cls.classID = cd.classID
WHERE cd.codeComment LIKE ?1
  AND (cls.languageID = ?2
       OR EXISTS (SELECT 1 FROM tblCode_Link_Language cl WHERE cl.codeID = cd.codeID AND cl.languageID = ?2))
UNION
SELECT a.appName, a.appID, cls.classID, cls.className, 0, 'N/A'
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID
WHERE cls.languageID = ?2 AND cls.classComment LIKE ?1

-- query: qryCodeClassAppRSByNameLanguage
-- The language groups of every search: pages (6, 9) by the class's language
-- and only procedures with a language row; scripts (7, 8) by the class's or
-- the procedure's own language; any other by the class's language.
SELECT a.appName, a.appID, cls.classID, cls.className, cd.codeID, cd.codeName
FROM tblApplication a INNER JOIN tblClass cls ON a.appID = cls.appID INNER JOIN tblCode cd ON cls.classID = cd.classID
WHERE cd.codeName LIKE ?1
  AND CASE WHEN ?2 IN (6, 9)
           THEN cls.languageID = ?2 AND EXISTS (SELECT 1 FROM tblCode_Link_Language cl WHERE cl.codeID = cd.codeID)
           WHEN ?2 IN (7, 8)
           THEN cls.languageID = ?2
                OR EXISTS (SELECT 1 FROM tblCode_Link_Language cl WHERE cl.codeID = cd.codeID AND cl.languageID = ?2)
           ELSE cls.languageID = ?2 END
