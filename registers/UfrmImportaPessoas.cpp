/*
 * Imports people from a CSV file already read into memory, with a list per column to choose the
 * field it fills. Confere passes the mapping to importacao_, shows the refused lines and remembers
 * in conferido_ which mapping was checked; BtnImportarClick compares it with the current one and
 * checks again if they differ. The import then runs under a progress window that can cancel it.
 * Position ties the parts together: entry i of cbColunas, of Mapeamento() and of the file's header
 * all speak of column i.
 */
#include "registers/UfrmImportaPessoas.h"

#include "data/UDM1.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UFileDialog.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString Titulo = QStringLiteral("Importar pessoas");
// Enough lines to recognise the columns by their contents.
constexpr int kLinhasPrevia = 20;

// QDialog makes its push buttons auto-default, so Enter would press whichever has the focus.
// Turning that off leaves Enter to BtnImportar, the one set as default.
QPushButton* Botao(QWidget* pai, const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

QTableWidget* Tabela(QWidget* pai, const char* nome) {
    auto* t = new QTableWidget(pai);
    t->setObjectName(QString::fromLatin1(nome));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    return t;
}

// Only exactly 1 takes the singular, so zero reads "0 linhas". The words go through fromUtf8
// because some carry accents.
QString Plural(int n, const char* um, const char* varios) {
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? um : varios));
}

} // namespace

// The order of construction matters: the column lists come before the preview, whose titles read
// them, and the signals are connected after the lists are filled, so filling them triggers
// nothing. importacao_ works on DM1's own connection and query.
TfrmImportaPessoas::TfrmImportaPessoas(const QString& caminho, TArquivoCSV arquivo, QWidget* parent)
    : QDialog(parent), arquivo_(std::move(arquivo)),
      importacao_(std::make_unique<TImportacaoPessoas>(*DM1->ZConnection, *DM1->zqPessoas)) {
    setObjectName(QStringLiteral("frmImportaPessoas"));
    setWindowTitle(Titulo);
    setAttribute(Qt::WA_DeleteOnClose);

    lblArquivo = new QLabel(QStringLiteral("%1 — %2, separador \"%3\", %4")
                                .arg(QFileInfo(caminho).fileName(), arquivo_.codificacao, arquivo_.separador,
                                     Plural(static_cast<int>(arquivo_.linhas.size()), "linha", "linhas")),
                            this);
    lblArquivo->setObjectName(QStringLiteral("lblArquivo"));

    auto* grupoColunas = new QGroupBox(QStringLiteral("Campo de cada coluna"), this);
    auto* rolagem = new QScrollArea(grupoColunas);
    rolagem->setWidgetResizable(true);
    auto* colunas = new QWidget(rolagem);
    // The form has to be complete before setWidget, since QScrollArea expects the layout to be in
    // place, and before its width is measured below.
    MontaMapeamento(colunas);
    rolagem->setWidget(colunas);
    // As wide as its captions and lists: only many columns scroll, and only up and down.
    rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Reserves room for the vertical bar even when it is hidden. With a form 300 wide, a bar of 16
    // and a frame of 1, the minimum is 300 + 16 + 2 = 318.
    rolagem->setMinimumWidth(colunas->sizeHint().width() + rolagem->verticalScrollBar()->sizeHint().width() +
                             2 * rolagem->frameWidth());
    (new QVBoxLayout(grupoColunas))->addWidget(rolagem);

    tblPrevia = Tabela(this, "tblPrevia");
    lblPrevia = new QLabel(QStringLiteral("&Primeiras linhas do arquivo:"), this);
    lblPrevia->setBuddy(tblPrevia);
    MontaPrevia();

    cbGrupo = new QComboBox(this);
    cbGrupo->setObjectName(QStringLiteral("cbGrupo"));
    cbGrupo->addItem(QStringLiteral("Cliente"), QStringLiteral("C"));
    cbGrupo->addItem(QStringLiteral("Fornecedor"), QStringLiteral("F"));
    cbGrupo->addItem(QStringLiteral("Transportadora"), QStringLiteral("T"));
    auto* lblGrupo =
        new QLabel(QStringLiteral("Gr&upo das pessoas, quando nenhuma coluna traz o grupo:"), this);
    lblGrupo->setBuddy(cbGrupo);
    auto* linhaGrupo = new QHBoxLayout;
    linhaGrupo->addWidget(lblGrupo);
    linhaGrupo->addWidget(cbGrupo);
    linhaGrupo->addStretch(1);

    auto* repetidos = new QGroupBox(QStringLiteral("CPF/CNPJ já cadastrado"), this);
    rbIgnorar = new QRadioButton(QStringLiteral("I&gnorar a linha"), repetidos);
    rbIgnorar->setObjectName(QStringLiteral("rbIgnorar"));
    rbIgnorar->setChecked(true);
    rbAtualizar = new QRadioButton(
        QStringLiteral(
            "&Atualizar a pessoa com os dados do arquivo (célula vazia mantém o valor cadastrado)"),
        repetidos);
    rbAtualizar->setObjectName(QStringLiteral("rbAtualizar"));
    auto* opcoes = new QHBoxLayout(repetidos);
    opcoes->addWidget(rbIgnorar);
    opcoes->addWidget(rbAtualizar);
    opcoes->addStretch(1);

    tblRecusadas = Tabela(this, "tblRecusadas");
    tblRecusadas->setColumnCount(2);
    tblRecusadas->setHorizontalHeaderLabels({QStringLiteral("Linha"), QStringLiteral("Motivo")});
    tblRecusadas->horizontalHeader()->setStretchLastSection(true);
    lblRecusadas = new QLabel(QStringLiteral("Linhas &recusadas:"), this);
    lblRecusadas->setBuddy(tblRecusadas);
    lblResumo = new QLabel(this);
    lblResumo->setObjectName(QStringLiteral("lblResumo"));
    lblResumo->setWordWrap(true);

    BtnConferir = Botao(this, "BtnConferir", QStringLiteral("&Conferir"));
    BtnExportar = Botao(this, "BtnExportar", QStringLiteral("&Exportar recusadas…"));
    BtnImportar = Botao(this, "BtnImportar", QStringLiteral("&Importar"));
    BtnFechar = Botao(this, "BtnFechar", QStringLiteral("&Fechar"));
    BtnImportar->setDefault(true);

    auto* meio = new QHBoxLayout;
    meio->addWidget(grupoColunas, 0);
    auto* previa = new QVBoxLayout;
    previa->addWidget(lblPrevia);
    previa->addWidget(tblPrevia);
    meio->addLayout(previa, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BtnConferir);
    botoes->addWidget(BtnExportar);
    botoes->addStretch(1);
    botoes->addWidget(BtnImportar);
    botoes->addWidget(BtnFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblArquivo);
    layout->addLayout(meio, 3);
    layout->addLayout(linhaGrupo);
    layout->addWidget(repetidos);
    layout->addWidget(lblRecusadas);
    layout->addWidget(tblRecusadas, 2);
    layout->addWidget(lblResumo);
    layout->addLayout(botoes);
    resize(980, 640);

    connect(BtnConferir, &QPushButton::clicked, this,
            [this] { ExecutaProtegido([this] { BtnConferirClick(); }); });
    connect(BtnExportar, &QPushButton::clicked, this,
            [this] { ExecutaProtegido([this] { BtnExportarClick(); }); });
    connect(BtnImportar, &QPushButton::clicked, this,
            [this] { ExecutaProtegido([this] { BtnImportarClick(); }); });
    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::reject);
    for (QComboBox* c : cbColunas)
        connect(c, &QComboBox::currentIndexChanged, this, [this] { MapeamentoMudou(); });
    // A change of group is checked at once because conferido_ records only the mapping:
    // BtnImportarClick would not notice that the group had changed.
    connect(cbGrupo, &QComboBox::currentIndexChanged, this,
            [this] { ExecutaProtegido([this] { Confere(); }); });
    // MontaPrevia has already called this, but before cbGrupo existed; this call sets whether the
    // group list is enabled.
    MapeamentoMudou();

    if (!cbColunas.isEmpty())
        cbColunas.front()->setFocus();
    // The first check runs when everything it writes to exists. If it fails, the window still
    // opens with the reason in lblResumo, so the mapping can be corrected.
    Confere();
}

TfrmImportaPessoas::~TfrmImportaPessoas() = default;

// Returns null when the user cancels or when reading the file or building the window throws, in
// which case the message has been shown. Otherwise the caller gets a window not yet shown, which
// frees itself on closing.
TfrmImportaPessoas* TfrmImportaPessoas::Abre(QWidget* parent) {
    const QString caminho =
        ArquivoParaAbrir(Titulo, QStringLiteral("Planilhas CSV (*.csv *.txt);;Todos os arquivos (*)"));
    if (caminho.isEmpty())
        return nullptr;
    try {
        return new TfrmImportaPessoas(caminho, LeArquivoCSV(caminho), parent);
    } catch (const std::exception& e) {
        Mensagem(MensagemDe(e), Titulo, mb::MB_ICONERROR, true);
        return nullptr;
    }
}

// Adds one list per header column, in file order. The first item of each carries an empty string
// as data, which is how Mapeamento() says that a column is left out.
void TfrmImportaPessoas::MontaMapeamento(QWidget* area) {
    auto* form = new QFormLayout(area);
    const QStringList inicial = MapeamentoInicial(arquivo_.cabecalho, importacao_->Campos());
    for (qsizetype i = 0; i < arquivo_.cabecalho.size(); ++i) {
        auto* caixa = new QComboBox(area);
        caixa->setObjectName(QStringLiteral("cbColuna%1").arg(i + 1));
        caixa->addItem(QStringLiteral("(não importar)"), QString());
        // The list's titles, as the person reads them everywhere else; the column's name travels as
        // the item's data.
        for (const TCampoImportavel& c : importacao_->Campos())
            caixa->addItem(c.rotulo, c.nome);
        // findData gives -1 for a field that is not in the list, and max turns it into 0, "(não
        // importar)". A missing entry in inicial yields an empty string, which finds that same
        // item.
        caixa->setCurrentIndex(std::max(0, caixa->findData(inicial.value(i))));
        const QString titulo =
            arquivo_.cabecalho[i].isEmpty() ? QStringLiteral("Coluna %1").arg(i + 1) : arquivo_.cabecalho[i];
        auto* rotulo = new QLabel(titulo + QLatin1Char(':'), area);
        rotulo->setBuddy(caixa);
        form->addRow(rotulo, caixa);
        cbColunas << caixa;
    }
}

void TfrmImportaPessoas::MontaPrevia() {
    // A file of 500 lines shows 20 and one of 3 shows 3.
    const int linhas = static_cast<int>(std::min<qsizetype>(kLinhasPrevia, arquivo_.linhas.size()));
    tblPrevia->setColumnCount(static_cast<int>(arquivo_.cabecalho.size()));
    tblPrevia->setRowCount(linhas);
    QStringList numeros;
    for (int r = 0; r < linhas; ++r) {
        const TLinhaCSV& linha = arquivo_.linhas[r];
        numeros << QString::number(linha.numero);
        // A line with fewer cells than the header leaves the rest blank, and cells beyond the
        // header are not shown.
        for (int c = 0; c < linha.quantos && c < tblPrevia->columnCount(); ++c)
            tblPrevia->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(arquivo_.Valor(linha, c))));
    }
    // The row titles are the numbers each line carries from the file, which need not match the
    // table's row, so they can be compared with the refused list.
    tblPrevia->setVerticalHeaderLabels(numeros);
    tblPrevia->verticalHeader()->setVisible(true);
    // The titles have to be in place before the columns are resized, since they count in the
    // width.
    MapeamentoMudou();
    tblPrevia->resizeColumnsToContents();
}

// The preview's titles say which field each column fills; the window's group serves only a
// file whose columns fill none.
void TfrmImportaPessoas::MapeamentoMudou() {
    QStringList titulos;
    for (qsizetype i = 0; i < arquivo_.cabecalho.size(); ++i) {
        const QString campo = i < cbColunas.size() ? cbColunas[i]->currentText() : QString();
        // Each title has two lines: a column "Nome" whose list shows X reads "Nome" over "→ X".
        // Only the titles and the group list change here; the refused lines and the summary stay
        // those of the last check.
        titulos << arquivo_.cabecalho[i] + QLatin1Char('\n') +
                       (i < cbColunas.size() && cbColunas[i]->currentData().toString().isEmpty()
                            ? QStringLiteral("(não importar)")
                            : QStringLiteral("→ ") + campo);
    }
    tblPrevia->setHorizontalHeaderLabels(titulos);
    if (cbGrupo)
        cbGrupo->setEnabled(!Mapeamento().contains(QStringLiteral("grupo")));
}

QStringList TfrmImportaPessoas::Mapeamento() const {
    QStringList m;
    for (const QComboBox* c : cbColunas)
        m << c->currentData().toString();
    return m;
}

// Returns false on failure with the reason in erro_ and lblResumo, and opens no message box,
// because the constructor and the group list call it too. Callers answering a button show erro_
// themselves.
bool TfrmImportaPessoas::Confere() {
    tblRecusadas->setRowCount(0);
    // Cleared first, so a failed check leaves no mapping marked as checked. In a file without
    // columns both lists are empty and equal, which is why the import also tests erro_.
    conferido_.clear();
    try {
        importacao_->SetGrupoPadrao(cbGrupo->currentData().toString());
        importacao_->Confere(arquivo_, Mapeamento());
    } catch (const std::exception& e) {
        erro_ = MensagemDe(e);
        lblResumo->setText(erro_);
        BtnExportar->setEnabled(false);
        return false;
    }
    erro_.clear();
    // Recorded only after the check has gone through without throwing.
    conferido_ = Mapeamento();
    const QList<TRecusa>& recusas = importacao_->Recusas();
    tblRecusadas->setRowCount(static_cast<int>(recusas.size()));
    for (int r = 0; r < recusas.size(); ++r) {
        auto* numero = new QTableWidgetItem(QString::number(recusas[r].linha));
        numero->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tblRecusadas->setItem(r, 0, numero);
        tblRecusadas->setItem(r, 1, new QTableWidgetItem(recusas[r].motivo));
    }
    BtnExportar->setEnabled(!recusas.isEmpty());
    // With 3 accepted and 1 refused this reads "3 linhas aceitas para importar, 1 recusada."
    lblResumo->setText(QStringLiteral("%1 para importar, %2.")
                           .arg(Plural(importacao_->Aceitas(), "linha aceita", "linhas aceitas"),
                                Plural(static_cast<int>(recusas.size()), "recusada", "recusadas")));
    return true;
}

// Success needs no box: the summary and the table already show it.
void TfrmImportaPessoas::BtnConferirClick() {
    if (!Confere())
        Mensagem(erro_, Titulo, mb::MB_ICONERROR, true);
}

void TfrmImportaPessoas::BtnExportarClick() {
    const QString caminho =
        ArquivoParaSalvar(QStringLiteral("Exportar linhas recusadas"), QStringLiteral("Linhas recusadas.csv"),
                          QStringLiteral("Planilhas CSV (*.csv)"));
    if (caminho.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
    // before that leaves an existing file as it was.
    QSaveFile f(caminho);
    const QByteArray csv = importacao_->RecusasCSV();
    // The reasons quote CPF/CNPJ and phones: the file is its owner's alone, whatever the umask or
    // the mode of a file it replaces, before a byte is written.
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || f.write(csv) != csv.size() ||
        !f.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo: ") + f.errorString());
}

// Each return before the progress window leaves the database as it was and this window open.
void TfrmImportaPessoas::BtnImportarClick() {
    // The lines were checked when the window opened or "Conferir" was pressed; a mapping changed
    // since then is checked again.
    if ((Mapeamento() != conferido_ || !erro_.isEmpty()) && !Confere()) {
        Mensagem(erro_, Titulo, mb::MB_ICONERROR, true);
        return;
    }
    const int aceitas = importacao_->Aceitas();
    const int recusadas = static_cast<int>(importacao_->Recusas().size());
    if (aceitas == 0) {
        Mensagem(QStringLiteral("Nenhuma linha do arquivo pode ser importada."), Titulo, mb::MB_ICONERROR,
                 true);
        return;
    }
    // The question appears only when lines would be left out; with none refused, the import starts
    // straight away.
    if (recusadas > 0 &&
        Mensagem(
            (recusadas == 1
                 ? QStringLiteral("1 linha recusada ficará de fora (veja a lista).")
                 : QStringLiteral("%1 linhas recusadas ficarão de fora (veja a lista).").arg(recusadas)) +
                CR +
                (aceitas == 1 ? QStringLiteral("Importar a linha aceita?")
                              : QStringLiteral("Importar as %1 linhas aceitas?").arg(aceitas)),
            Titulo, mb::MB_YESNO | mb::MB_ICONQUESTION, false) != mb::IDYES)
        return;

    QProgressDialog progresso(QStringLiteral("Importando pessoas…"), QStringLiteral("Cancelar"), 0, aceitas,
                              this);
    progresso.setObjectName(QStringLiteral("Progresso"));
    progresso.setWindowTitle(Titulo);
    progresso.setWindowModality(Qt::WindowModal);
    // Shows the progress at once instead of after Qt's usual delay, so "Cancelar" is available
    // from the start.
    progresso.setMinimumDuration(0);
    // Reaching the maximum would clear a "Cancelar" clicked during the last statement.
    progresso.setAutoReset(false);
    progresso.setAutoClose(false);
    progresso.setValue(0);
    const TRepetidos politica = rbAtualizar->isChecked() ? TRepetidos::Atualizar : TRepetidos::Ignorar;
    // On a window-modal progress dialog setValue also processes events, which is what lets a click
    // on "Cancelar" arrive while Importa is running. Returning false asks Importa to stop. The
    // total is ignored because the range is already set to aceitas.
    const TResultadoImportacao r = importacao_->Importa(politica, [&progresso](int feitas, int) {
        progresso.setValue(feitas);
        return !progresso.wasCanceled();
    });
    progresso.close();
    // The window stays open after a cancellation, so the import can be started again with the same
    // choices.
    if (r.cancelada) {
        Mensagem(QStringLiteral("Importação cancelada: nenhuma pessoa do arquivo foi gravada."), Titulo,
                 mb::MB_ICONINFORMATION, true);
        return;
    }
    // A person being typed in her record window is left as typed; the list catches up later.
    if (DM1->zqPessoas->State() == dsBrowse)
        DM1->zqPessoas->Refresh();
    // Lines refused while writing (a person deleted meanwhile) are named: the list shown before
    // the import did not hold them.
    QString durante;
    for (const TRecusa& recusa : r.recusadas)
        durante += CR + QStringLiteral("Linha %1: %2").arg(recusa.linha).arg(recusa.motivo);
    // Refusals from the check and from writing are added: 2 before and 1 during give "3
    // recusadas". The reasons in durante are appended after arg() has run, so a "%1" inside one
    // would not be taken as a placeholder.
    Mensagem(QStringLiteral("Importação concluída: %1, %2, %3 por CPF/CNPJ já cadastrado, %4.")
                     .arg(Plural(r.inseridas, "pessoa incluída", "pessoas incluídas"),
                          Plural(r.atualizadas, "atualizada", "atualizadas"),
                          Plural(r.ignoradas, "linha ignorada", "linhas ignoradas"),
                          Plural(recusadas + static_cast<int>(r.recusadas.size()), "recusada", "recusadas")) +
                 durante,
             Titulo, mb::MB_ICONINFORMATION, true);
    // Ends the window, which WA_DeleteOnClose then frees, so this stays the last step.
    accept();
}
