/*
 * Defines the handles' deleters and makers where mysql.h is visible; unique_ptr never runs a
 * deleter on null.
 */
#include "platform/db/MysqlHandle.h"

#include <mysql.h>

void MysqlClose::operator()(st_mysql* m) const noexcept {
    mysql_close(m);
}

void ResultFree::operator()(st_mysql_res* r) const noexcept {
    mysql_free_result(r);
}

MysqlPtr NewMysql() {
    return MysqlPtr(mysql_init(nullptr));
}

ResultPtr StoreResult(st_mysql* m) {
    return ResultPtr(mysql_store_result(m));
}
