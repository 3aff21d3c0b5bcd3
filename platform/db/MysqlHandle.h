#pragma once

#include <memory>

struct st_mysql;
struct st_mysql_res;

// The client library's handles, each with the one owner that closes it. A MYSQL* is closed
// (mysql_close) and a MYSQL_RES* freed (mysql_free_result) when its owner goes, on every path,
// an exception's included; code that only borrows one takes the raw pointer from get().
// Declared without the client library's header, so that a class can hold a handle without
// every file that includes the class seeing the whole C interface.
struct MysqlClose {
    void operator()(st_mysql* m) const noexcept;
};
using MysqlPtr = std::unique_ptr<st_mysql, MysqlClose>;

struct ResultFree {
    void operator()(st_mysql_res* r) const noexcept;
};
using ResultPtr = std::unique_ptr<st_mysql_res, ResultFree>;

// A new handle, not yet connected (mysql_init); null when the library is out of memory.
MysqlPtr NewMysql();

// The whole result of the statement just run on m (mysql_store_result); null for a statement
// that returns no rows, and for a failure, which mysql_errno(m) then tells apart.
ResultPtr StoreResult(st_mysql* m);
