#include "schema/UDefCidades.h"

#include "schema/UDefComum.h"

#include <QDir>
#include <QFile>
#include <QStringConverter>
#include <QTextStream>

std::unique_ptr<TTabela> DefCidades() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "cidades";
    t->AddCampo("codCidade", TipoCampo::Varchar, 7, 0, "", false, ModoNulo::NaoNulo, true, "");
    t->AddCampo("uf", TipoCampo::Varchar, 2, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("cidade", TipoCampo::Varchar, 30, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("chk", TipoCampo::Varchar, 1, 0, "I", false, ModoNulo::Nulo, false, ComentarioChk());
    return t;
}

std::unique_ptr<TExtras> DefCargaCidades() {
    auto e = std::make_unique<TExtras>();
    e->Sql = QStringList{
        "SELECT table_rows",
        "FROM `TABLES`",
        "WHERE",
        "  table_schema = \":schema\"",
        "  AND table_name = \"cidades\"",
    };
    e->Campo = "table_rows";
    e->Valor = "0";
    e->Fase = 2;

    // A missing or unreadable file is no error: the installation simply brings no seed.
    QFile arquivo(QDir::current().filePath(QStringLiteral("cidades.sql")));
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
        return e;
    QTextStream in(&arquivo);
    in.setEncoding(QStringConverter::Utf8);
    QString linha;
    while (in.readLineInto(&linha)) {
        // A blank line would reach the server as an empty query and fail the whole start-up.
        if (!linha.trimmed().isEmpty())
            *e->AddScript() = QStringList{linha};
    }
    return e;
}
