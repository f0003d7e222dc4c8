#pragma once

struct sqlite3_context;
struct sqlite3_value;

namespace larkspan::datastore {

// What Connection::registerFunctions registers on every connection: the
// UNOCASE collation, like(pattern, text [, escape]) and ufold(text).
int collateIgnoringCase(void *, int aLength, const void *a, int bLength, const void *b);
void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv);
void foldFunction(sqlite3_context *context, int, sqlite3_value **argv);

// The authorizer every connection installs, over its Connection::Authority.
int authorize(void *data, int action, const char *first, const char *, const char *, const char *);

} // namespace larkspan::datastore
