-- The saved queries of a library of version 2 (before the application key index held the names) that differ
-- from this build's, as the build of that version stored them. The tests make older libraries with them.

-- query: qryAppWithClassCount
SELECT a.appID, a.appName, (SELECT count(*) FROM tblClass c WHERE c.appID = a.appID) AS classCount
FROM tblApplication a WHERE a.appID <> 1
ORDER BY a.appName COLLATE UNOCASE, a.appID
