#include "support/TestServer.h"

#include <gtest/gtest.h>

using namespace testsupport;

// The whole suite relies on the scratch server: reaching it with the configured user and
// password, and finding it set up as the program needs it, is checked here first.
TEST(ScratchServer, HasConfiguredUserAndCaseInsensitiveTables) {
    MysqlPtr m = connectRaw();
    EXPECT_EQ(scalar(m.get(), QStringLiteral("SELECT @@lower_case_table_names")), QStringLiteral("1"));
    EXPECT_EQ(scalar(m.get(), QStringLiteral("SELECT SUBSTRING_INDEX(CURRENT_USER(), '@', 1)")),
              serverSettings().user);
}

TEST(ScratchServer, WrongPasswordIsRefused) {
    ServerSettings s = serverSettings();
    MysqlPtr m = NewMysql();
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8();
    EXPECT_EQ(mysql_real_connect(m.get(), host.constData(), user.constData(), "not-the-password", nullptr,
                                 s.port, nullptr, 0),
              nullptr);
    EXPECT_EQ(mysql_errno(m.get()), 1045u);
}

TEST(ScratchServer, ScratchDatabaseIsCreatedAndDropped) {
    QString name;
    {
        ScratchDatabase db;
        name = db.name();
        exec(db.raw(), QStringLiteral("CREATE TABLE Licencas (id INT PRIMARY KEY)"));
        EXPECT_EQ(scalar(db.raw(), QStringLiteral("SELECT COUNT(*) FROM licencas")), QStringLiteral("0"));
    }
    MysqlPtr m = connectRaw();
    EXPECT_EQ(scalar(m.get(), QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE "
                                             "SCHEMA_NAME = '%1'")
                                  .arg(name)),
              QStringLiteral("0"));
}
