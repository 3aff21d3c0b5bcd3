#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace provtest {

// A throw-away MariaDB server of this test's own, for settings the shared scratch server must not
// have (a server without lower_case_table_names=1). root has no password and is reached over TCP
// on 127.0.0.1. Stopped and deleted when the object goes. Throws std::runtime_error when it does
// not come up.
class ServidorPrivado {
public:
    explicit ServidorPrivado(int lowerCaseTableNames);
    ~ServidorPrivado();
    ServidorPrivado(const ServidorPrivado&) = delete;
    ServidorPrivado& operator=(const ServidorPrivado&) = delete;

    quint16 Porta() const { return porta_; }

private:
    QTemporaryDir pasta_;
    QProcess servidor_;
    quint16 porta_ = 0;
};

} // namespace provtest
