#pragma once

#include "templibrary.h"

namespace larkspan::testsupport {

// A small library for the browser's tests:
//   application 1 (reserved): class 1 holds procedure 3 "loose"
//   application 2 "Alpha": class 2 "Parser" (procedures 1 "parse", 2 "tokenize"), class 3 "Empty"
//   application 3 "Beta": no classes
//   application 4 "Gamma": class 4 "Util" (procedure 4 "helper")
inline void fillSmallLibrary(TempLibrary &t)
{
    t.exec(u"INSERT INTO tblApplication (appID, appName) VALUES (2, 'Alpha'), (3, 'Beta'), (4, 'Gamma')"_qs);
    t.exec(u"INSERT INTO tblClass (classID, className, appID, languageID, classDI, classComment) VALUES "
           "(2, 'Parser', 2, 1, 'Option Explicit', 'Reads source text'), (3, 'Empty', 2, 1, NULL, NULL), "
           "(4, 'Util', 4, 4, NULL, NULL)"_qs);
    t.exec(u"INSERT INTO tblCode (codeID, codeName, code, codeComment, classID) VALUES "
           "(1, 'parse', 'Sub parse()\r\nEnd Sub', '''Parses.', 2), (2, 'tokenize', 'Sub tokenize()\r\nEnd Sub', "
           "NULL, 2), (3, 'loose', 'Sub loose()', NULL, 1), (4, 'helper', 'int helper()\r\n{\r\n}', NULL, 4)"_qs);
}

} // namespace larkspan::testsupport
