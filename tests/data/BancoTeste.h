#pragma once

#include "data/UDM1.h"
#include "support/CatalogoTeste.h"
#include "support/Impressao.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestServer.h"
#include "util/UErro.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

// The row(s) of a SELECT as text: columns joined by "|" (NULL as "<null>"), rows by "\n".
QString Linhas(MYSQL* m, const QString& sql);

// Field values to set on a record, in order.
using Valores = std::vector<std::pair<const char*, QVariant>>;

inline void Preenche(TDataSet& q, const Valores& valores) {
    for (const auto& [campo, valor] : valores)
        q.FieldByName(campo).SetValue(valor);
}

// A scratch database holding the catalog's tables and a data module connected to it, with a
// scripted message box installed. `raw` is a second connection (autocommit on), so what it sees
// is what the data module's transaction has committed.
class BancoTeste : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MYSQL* raw() { return db_.raw(); }
    const QString& banco() const { return db_.name(); }

    // A person, with the city "3550308" (SP) and its rows.
    void InserePessoa(int id, const QString& razao);

    testsupport::ScratchDatabase db_;
    std::unique_ptr<TDM1> dm;
    testsupport::ScriptedMessageBox caixas;
};
