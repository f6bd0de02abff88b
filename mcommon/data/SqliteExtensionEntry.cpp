// Entry of the loadable SQLite extension (morvane_sqlite): the sqlite3 shell, Python's sqlite3
// or any other client that loads it compares, searches and concatenates text as the program
// does, because it registers the very functions the program registers on its connections.

#include "SqliteExtensions.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#if defined(_WIN32)
#define MORVANE_EXTENSION_EXPORT extern "C" __declspec(dllexport)
#else
#define MORVANE_EXTENSION_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

int initialize(sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    if (registerSqliteExtensions(db))
        return SQLITE_OK;
    if (errorMessage)
        *errorMessage = sqlite3_mprintf("morvane_sqlite: funkcije ne mogu da se registruju");
    return SQLITE_ERROR;
}

} // namespace

// The name SQLite derives from the file name morvane_sqlite.so, and the generic one.
MORVANE_EXTENSION_EXPORT int sqlite3_morvanesqlite_init(sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    return initialize(db, errorMessage, api);
}

MORVANE_EXTENSION_EXPORT int sqlite3_extension_init(sqlite3 *db, char **errorMessage, const sqlite3_api_routines *api)
{
    return initialize(db, errorMessage, api);
}
