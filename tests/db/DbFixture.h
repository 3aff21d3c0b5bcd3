#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/ZConnection.h"
#include "platform/db/ZUpdateSQL.h"
#include "support/Impressao.h"
#include "support/TestServer.h"
#include "util/UErro.h"

#include <gtest/gtest.h>

// The message of the Exception that fn throws; "(no error)" when it throws none.
template <class Fn> QString errorOf(Fn&& fn) {
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// What fn throws, as the code above it may ask: its message, the database's number behind it
// and what kind of failure it is, through any label chain.
struct Failure {
    bool thrown = false;
    QString message;
    unsigned number = 0; // NumeroDoErro
    bool lost = false;   // EConexaoPerdida
    bool undone = false; // ETransacaoDesfeita
};
template <class Fn> Failure failureOf(Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        return {true, MensagemDe(e), NumeroDoErro(e), ErroNaCadeia<EConexaoPerdida>(e) != nullptr,
                ErroNaCadeia<ETransacaoDesfeita>(e) != nullptr};
    }
    return {};
}

// A scratch database with a program connection configured as the data module configures its
// own (compression on, auto-commit off, read committed), plus a raw connection that sees only
// what the server committed.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        const testsupport::ServerSettings s = testsupport::serverSettings();
        conn.SetHostName(s.host);
        conn.SetPort(static_cast<int>(s.port));
        conn.SetUser(s.user);
        conn.SetPassword(s.password);
        conn.SetDatabase(db.name());
        conn.SetCatalog(db.name());
        conn.SetProperties({QStringLiteral("compress=yes")});
        conn.SetAutoCommit(false);
        conn.SetTransactIsolationLevel(tiReadCommitted);
    }

    void exec(const QString& sql) { testsupport::exec(db.raw(), sql); }
    QString scalar(const QString& sql) { return testsupport::scalar(db.raw(), sql); }

    // A query on the program connection with the given lines.
    template <class Q = TZQuery> std::unique_ptr<Q> query(const QStringList& lines) {
        auto q = std::make_unique<Q>();
        q->setObjectName(QStringLiteral("zqTeste"));
        q->SetConnection(&conn);
        q->SQL() = lines;
        return q;
    }

    // Machines of people: a two-column key, as the machine register has.
    void createMachines() {
        exec(QStringLiteral("CREATE TABLE pessoas (idPessoa BIGINT AUTO_INCREMENT PRIMARY KEY, "
                            "razaoSocial VARCHAR(45), dtCadastro DATE, limite DOUBLE)"));
        exec(QStringLiteral("CREATE TABLE maquinas (idPessoa BIGINT NOT NULL, serial VARCHAR(30) NOT NULL, "
                            "descricao VARCHAR(255), PRIMARY KEY (idPessoa, serial))"));
        exec(QStringLiteral("INSERT INTO pessoas VALUES (1, 'Ana', '2024-01-31', 10.5), "
                            "(2, 'Bruno', NULL, NULL), (3, 'Carla', '2023-12-01', 0)"));
        exec(QStringLiteral("INSERT INTO maquinas VALUES (1, 'S1', 'caixa'), (1, 'S2', 'balcão'), "
                            "(2, 'S1', 'escritório')"));
    }

    // The machine query with its fields and update statements, as the data module declares them.
    std::unique_ptr<TZQuery> machines(TZUpdateSQL& u) {
        auto q = query({QStringLiteral("SELECT *"), QString(), QStringLiteral("FROM maquinas"), QString(),
                        QStringLiteral("WHERE idPessoa= :idPessoa"), QString(),
                        QStringLiteral("ORDER BY serial"), QString()});
        q->AddField<TLargeintField>(QStringLiteral("idPessoa"));
        q->AddField<TStringField>(QStringLiteral("serial"), 30)->SetDisplayLabel(QStringLiteral("Serial"));
        q->AddField<TStringField>(QStringLiteral("descricao"), 255);
        u.InsertSQL() = QStringList{
            QStringLiteral("INSERT INTO maquinas"), QStringLiteral("  (idPessoa, serial, descricao)"),
            QStringLiteral("VALUES"), QStringLiteral("  (:idPessoa, :serial, :descricao)")};
        u.ModifySQL() = QStringList{QStringLiteral("UPDATE maquinas SET"),
                                    QStringLiteral("  idPessoa = :idPessoa,"),
                                    QStringLiteral("  serial = :serial,"),
                                    QStringLiteral("  descricao = :descricao"),
                                    QStringLiteral("WHERE"),
                                    QStringLiteral("  maquinas.idPessoa = :OLD_idPessoa AND"),
                                    QStringLiteral("  maquinas.serial = :OLD_serial")};
        u.DeleteSQL() = QStringList{QStringLiteral("DELETE FROM maquinas"), QStringLiteral("WHERE"),
                                    QStringLiteral("  maquinas.idPessoa = :OLD_idPessoa AND"),
                                    QStringLiteral("  maquinas.serial = :OLD_serial")};
        q->SetUpdateObject(&u);
        return q;
    }

    // The machines of one person, open.
    std::unique_ptr<TZQuery> machinesOf(qint64 idPessoa) {
        auto q = machines(zuMaquinas);
        q->ParamByName(QStringLiteral("idPessoa")).SetAsLargeInt(idPessoa);
        q->Open();
        return q;
    }

    // Committed rows as "idPessoa/serial/descricao" lines, in key order.
    QString committedMachines() {
        return scalar(
            QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('/', idPessoa, serial, IFNULL(descricao, '-')) "
                           "ORDER BY idPessoa, serial SEPARATOR ';') FROM maquinas"));
    }

    testsupport::ScratchDatabase db;
    TZConnection conn;
    TZUpdateSQL zuMaquinas;
};
