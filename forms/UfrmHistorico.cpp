/*
 * Shows the change history of one record in a modeless window, read once with a single query.
 * MostraHistorico settles which record is meant and creates the window; the constructor then does
 * the rest in order: it builds the SQL and its parameters, declares the fields, ties them to the
 * grid, and opens the query last. The calling list's dataset supplies column labels, which go into
 * the SQL, and display formats, which are applied as the grid paints its cells. That dataset is
 * read only while the constructor runs, so the window keeps no reference to it.
 */
#include "forms/UfrmHistorico.h"

#include "data/UDM1.h"
#include "data/UEmissaoLicenca.h"
#include "data/UHistorico.h"
#include "forms/DBGridEx.h"
#include "util/UFormatos.h"
#include "util/UMensagens.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The column's label in the list it was opened from ("Razão Social" for razaoSocial).
QString RotulosDasColunas(TZConnection& conexao, const TDataSet& registros) {
    // Builds an SQL expression, so the translation happens in the server. A field razaoSocial
    // labelled "Razão Social" adds WHEN 'razaoSocial' THEN 'Razão Social'; names and labels go
    // through QuotedString because they become string literals.
    QString casos;
    for (int i = 0; i < registros.FieldCount(); ++i) {
        const TField* f = registros.Fields(i);
        // A label equal to the field name needs no branch: the ELSE returns the name as it is.
        if (f->DisplayLabel() != f->FieldName())
            casos += QStringLiteral(" WHEN ") + conexao.QuotedString(f->FieldName()) +
                     QStringLiteral(" THEN ") + conexao.QuotedString(f->DisplayLabel());
    }
    // A CASE with no WHEN is not valid SQL, so without labels the bare column is used. The ELSE
    // also keeps the name of a column the list does not have, which would otherwise come out null.
    return casos.isEmpty() ? QStringLiteral("h.campo")
                           : QStringLiteral("CASE h.campo") + casos + QStringLiteral(" ELSE h.campo END");
}

// Declares one field of the query with its heading and width in characters; nome has to match an
// alias in the SELECT.
template <class F> void Campo(TZReadOnlyQuery& q, const char* nome, const QString& rotulo, int largura) {
    auto* f = q.AddField<F>(QString::fromLatin1(nome));
    f->SetDisplayLabel(rotulo);
    f->SetDisplayWidth(largura);
}

} // namespace

TfrmHistorico::TfrmHistorico(QWidget* owner, const TDataSet& registros, const TChaveHistorico& chave)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frmHistorico"));
    // The window frees itself on closing, so it must be created with new and not used after it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);
    const QString lista = owner ? owner->windowTitle() : QString();
    setWindowTitle(lista.isEmpty() ? QStringLiteral("Histórico") : QStringLiteral("Histórico — ") + lista);

    TZConnection& conexao = *DM1->ZConnection;
    zqHistorico = new TZReadOnlyQuery(this);
    zqHistorico->setObjectName(QStringLiteral("zqHistorico"));
    zqHistorico->SetConnection(&conexao);
    // Both values null is how a password column is written: named, its values never kept.
    const QString oculto =
        QStringLiteral("IF(h.valorAntigo IS NULL AND h.valorNovo IS NULL, '(não exibido)', ");
    // The oculto text opens an IF( that the last parenthesis of each value line closes. Inside it,
    // COALESCE falls back to the raw value when the city join finds nothing, since CONCAT with a
    // null is null; an operator no longer on file likewise shows as its number. The SELECT added
    // by UNION ALL must yield the same nine columns in the same order, and the final ORDER BY
    // sorts both parts together by their output names.
    zqHistorico->SQL() = QStringList{
        QStringLiteral("SELECT DATE_FORMAT(h.dataHora, '%d/%m/%Y %H:%i:%s') AS dataHora,"),
        QStringLiteral("  CASE h.operacao WHEN 'I' THEN 'Inclusão' WHEN 'A' THEN 'Alteração'"
                       " WHEN 'E' THEN 'Exclusão' END AS operacao,"),
        QStringLiteral("  COALESCE(o.log, CAST(h.idOperador AS CHAR)) AS operador,"),
        QStringLiteral("  ") + RotulosDasColunas(conexao, registros) + QStringLiteral(" AS campo,"),
        QStringLiteral("  ") + oculto +
            QStringLiteral("COALESCE(CONCAT(ca.cidade, '/', ca.uf), h.valorAntigo)) AS valorAntigo,"),
        QStringLiteral("  ") + oculto +
            QStringLiteral("COALESCE(CONCAT(cn.cidade, '/', cn.uf), h.valorNovo)) AS valorNovo,"),
        QStringLiteral("  h.campo AS coluna, h.evento, h.ordem"), QStringLiteral("FROM historico AS h"),
        QStringLiteral("  LEFT JOIN operadores AS o ON (o.idOperador = h.idOperador)"),
        // A city is kept by its code; people know it by its name and state.
        QStringLiteral(
            "  LEFT JOIN cidades AS ca ON (h.campo = 'codCidade' AND ca.codCidade = h.valorAntigo)"),
        QStringLiteral("  LEFT JOIN cidades AS cn ON (h.campo = 'codCidade' AND cn.codCidade = h.valorNovo)"),
        QStringLiteral("WHERE h.tabela = :tabela AND h.chave = :chave"),
        // Every save stamps the operator who made it, which the window shows on each row: the
        // stamp is not a change of its own (an operator's own key is, on its insert).
        QStringLiteral("  AND NOT (h.campo = 'idOperador' AND h.tabela <> 'operadores')"),
        // A customer's licence files, from their own records.
        QStringLiteral("UNION ALL ") + HistoricoDosArquivosDeLicenca(),
        // One event's columns in the record window's order.
        QStringLiteral("ORDER BY evento DESC, ordem")};
    zqHistorico->ParamByName(QStringLiteral("tabela")).SetAsString(chave.tabela);
    zqHistorico->ParamByName(QStringLiteral("chave")).SetAsString(chave.chave);
    Campo<TStringField>(*zqHistorico, "dataHora", QStringLiteral("Data e hora"), 19);
    Campo<TStringField>(*zqHistorico, "operacao", QStringLiteral("Operação"), 10);
    Campo<TStringField>(*zqHistorico, "operador", QStringLiteral("Operador"), 12);
    Campo<TStringField>(*zqHistorico, "campo", QStringLiteral("Campo"), 16);
    Campo<TMemoField>(*zqHistorico, "valorAntigo", QStringLiteral("Valor anterior"), 24);
    Campo<TMemoField>(*zqHistorico, "valorNovo", QStringLiteral("Valor novo"), 24);
    // Keeps the raw column name beside the translated one in campo: the cell formatting below
    // looks formats up by it.
    zqHistorico->AddField<TStringField>(QStringLiteral("coluna"), 64)->SetVisible(false);
    dsHistorico = new TDataSource(this);
    dsHistorico->setObjectName(QStringLiteral("dsHistorico"));
    dsHistorico->SetDataSet(zqHistorico);

    LblRegistro = new QLabel(this);
    LblRegistro->setObjectName(QStringLiteral("LblRegistro"));
    DBGridEx = new TDBGridEx(this);
    DBGridEx->setObjectName(QStringLiteral("DBGridEx"));
    DBGridEx->SetReadOnly(true);
    DBGridEx->SetRowSelect(true);
    DBGridEx->SetDataSource(dsHistorico);
    // The values as the list shows its column: a document, a phone or a price written out.
    QHash<QString, TFormatoExibicao> formatos;
    // Only columns with a format of their own are stored; for the others the lookup falls back to
    // feTexto.
    for (int i = 0; i < registros.FieldCount(); ++i)
        if (const TFormatoExibicao f = FormatoDe(*registros.Fields(i)); f != feTexto)
            formatos.insert(registros.Fields(i)->FieldName(), f);
    const TField* coluna = &zqHistorico->FieldByName(QStringLiteral("coluna"));
    const TField* antigo = &zqHistorico->FieldByName(QStringLiteral("valorAntigo"));
    const TField* novo = &zqHistorico->FieldByName(QStringLiteral("valorNovo"));
    // The callback outlives this constructor, so it holds a copy of the formats, and pointers to
    // fields of the query this window owns.
    DBGridEx->Model()->SetCellText([formatos, coluna, antigo, novo](const TDataSet& dados, int linha,
                                                                    const TField& campo,
                                                                    const QString& texto) {
        // The two value columns are recognised by field address; the other columns keep their
        // text.
        if (&campo != antigo && &campo != novo)
            return texto;
        // The format depends on the row, not on the grid column: each row may tell of a different
        // column of the record, named in its hidden coluna field.
        return FormataExibicao(formatos.value(dados.ValueAt(linha, *coluna).toString(), feTexto), texto);
    });
    // As the label's buddy, the grid takes the focus on the Alt key marked with & in the texts set
    // below.
    LblRegistro->setBuddy(DBGridEx);
    BtnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    BtnFechar->setDefault(true);
    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::close);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BtnFechar);
    auto* janela = new QVBoxLayout(this);
    janela->addWidget(LblRegistro);
    janela->addWidget(DBGridEx, 1);
    janela->addLayout(botoes);
    resize(960, 360);

    zqHistorico->Open();
    const int n = zqHistorico->RecordCount();
    LblRegistro->setText(
        n == 0 ? QStringLiteral("&Nenhuma alteração registrada para o registro %1.").arg(chave.chave)
               : QStringLiteral("&Alterações do registro %1, as mais recentes primeiro:").arg(chave.chave));
    DBGridEx->setFocus();
}

// A null dataset, a record still being inserted and a dataset that yields no key all end in the
// same message.
void MostraHistorico(QWidget* lista, TDataSet* registros) {
    const std::optional<TChaveHistorico> chave =
        registros && registros->State() != dsInsert ? ChaveHistoricoAtual(*registros) : std::nullopt;
    if (!chave) {
        Mensagem(QStringLiteral("Não existe registro para exibir."), QStringLiteral("Aviso"),
                 mb::MB_ICONINFORMATION | mb::MB_OK);
        return;
    }
    auto* janela = new TfrmHistorico(lista, *registros, *chave);
    janela->show();
    janela->activateWindow();
}
