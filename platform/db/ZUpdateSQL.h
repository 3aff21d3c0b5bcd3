#pragma once

#include "platform/db/SQLStrings.h"

#include <QObject>

// The three statements that write a query's posted or deleted record. In them ":field" is the
// field's current value and ":OLD_field" the value it had when the record was read (null for a
// new record); names compare without regard to case, and a name that is no field of the query
// makes the post fail with "Field 'x' not found". Every value is bound through the connection's
// quoting, so any text reaches the row unchanged. An empty statement means the operation is not
// written (the record changes only in memory).
class TZUpdateSQL : public QObject {
    Q_OBJECT
public:
    explicit TZUpdateSQL(QObject* parent = nullptr) : QObject(parent) {}

    TSQLStrings& InsertSQL() { return insert_; }
    TSQLStrings& ModifySQL() { return modify_; }
    TSQLStrings& DeleteSQL() { return delete_; }
    const TSQLStrings& InsertSQL() const { return insert_; }
    const TSQLStrings& ModifySQL() const { return modify_; }
    const TSQLStrings& DeleteSQL() const { return delete_; }

private:
    TSQLStrings insert_, modify_, delete_;
};
