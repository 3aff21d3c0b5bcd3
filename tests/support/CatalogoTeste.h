#pragma once

#include "support/TestServer.h"

#include <QString>

namespace testsupport {

// The application's tables and foreign keys in an existing database, written by the program's
// own dialect from the catalog (types, defaults, comments, the utf8 character set), without the
// automatic dump that provisioning takes before creating a table. `servidor` is the server that
// holds the database; the scratch server unless a test runs its own.
void CriaTabelasDoCatalogo(MYSQL* m, const QString& banco, const ServerSettings& servidor = serverSettings());

} // namespace testsupport
