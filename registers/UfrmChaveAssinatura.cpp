/*
 * Builds the window over the stored signing keys and runs its two actions, creation and export.
 * Atualiza copies the keys from the database into chaves_ and fills the table in the same order,
 * so a row number doubles as an index into chaves_, which the export relies on. Creation passes
 * through the permission test, a confirmation and the passphrase window before the key is made,
 * then calls Atualiza again. Both actions reach ExecutaProtegido as lambdas, since they can throw.
 */
#include "registers/UfrmChaveAssinatura.h"

#include "data/UDM1.h"
#include "data/USenha.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UFileDialog.h"
#include "platform/ui/UMenuPrincipal.h"
#include "registers/UfrmFraseSenha.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>

// Compares each menu line with its "&" marks and outer spaces removed, so an accelerator can move
// without breaking the match. A line "Sistema:>  &Grupo de Acesso " at index 7 becomes "Sistema:>
// Grupo de Acesso" and gives 7. The two spaces after ":>" are part of the match, and the first
// matching line wins.
int LinhaDoGrupoDeAcesso() {
    const QStringList linhas = ListagemMenuPrincipal();
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (QString(linhas[i])
                .remove(QLatin1Char('&'))
                .trimmed()
                .endsWith(QStringLiteral(":>  Grupo de Acesso")))
            return static_cast<int>(i);
    // Reached when the listing is empty as well as when no line in it matches.
    return LinhaGrupoDeAcesso;
}

TfrmChaveAssinatura::TfrmChaveAssinatura(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmChaveAssinatura"));
    // Closing deletes the object, so the window has to be created with new, not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Chave de assinatura"));

    tblChaves = new QTableWidget(0, 4, this);
    tblChaves->setObjectName(QStringLiteral("tblChaves"));
    tblChaves->setHorizontalHeaderLabels({QStringLiteral("Identificação"), QStringLiteral("Criada em"),
                                          QStringLiteral("Criada por"),
                                          QStringLiteral("Chave pública (base64)")});
    tblChaves->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblChaves->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblChaves->setSelectionMode(QAbstractItemView::SingleSelection);
    tblChaves->verticalHeader()->hide();
    tblChaves->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tblChaves->horizontalHeader()->setStretchLastSection(true);
    lblChaves = new QLabel(this);
    lblChaves->setObjectName(QStringLiteral("lblChaves"));
    lblChaves->setWordWrap(true);
    lblChaves->setBuddy(tblChaves);

    BtnCriar = new QPushButton(QStringLiteral("&Criar chave…"), this);
    BtnCriar->setObjectName(QStringLiteral("BtnCriar"));
    BtnExportar = new QPushButton(QStringLiteral("&Exportar chave pública…"), this);
    BtnExportar->setObjectName(QStringLiteral("BtnExportar"));
    BtnFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    BtnFechar->setObjectName(QStringLiteral("BtnFechar"));
    // Enter closes the window by default instead of starting the creation of a key.
    BtnFechar->setDefault(true);
    connect(BtnCriar, &QPushButton::clicked, this, [this] { ExecutaProtegido([this] { BtnCriarClick(); }); });
    connect(BtnExportar, &QPushButton::clicked, this,
            [this] { ExecutaProtegido([this] { BtnExportarClick(); }); });
    connect(BtnFechar, &QPushButton::clicked, this, &QDialog::close);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BtnCriar);
    botoes->addWidget(BtnExportar);
    botoes->addStretch(1);
    botoes->addWidget(BtnFechar);
    auto* janela = new QVBoxLayout(this);
    janela->addWidget(lblChaves);
    janela->addWidget(tblChaves, 1);
    janela->addLayout(botoes);
    resize(fontMetrics().averageCharWidth() * 110, fontMetrics().height() * 16);

    // Comes after all the widgets exist, because Atualiza writes to the label, the table and the
    // export button.
    Atualiza();
    tblChaves->setFocus();
}

// Rereads the whole list rather than patching it. The label and the export button follow whether
// the list is empty, so any change to the stored keys made from this window has to end with a call
// here.
void TfrmChaveAssinatura::Atualiza() {
    chaves_ = ChavesDeAssinatura(*DM1->ZConnection);
    tblChaves->setRowCount(static_cast<int>(chaves_.size()));
    for (int i = 0; i < chaves_.size(); ++i) {
        const TChaveAssinatura& c = chaves_[i];
        const QStringList valores{c.id, c.criacao.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), c.operador,
                                  QString::fromLatin1(c.publica.toBase64())};
        for (int coluna = 0; coluna < valores.size(); ++coluna)
            tblChaves->setItem(i, coluna, new QTableWidgetItem(valores[coluna]));
    }
    if (!chaves_.isEmpty())
        tblChaves->selectRow(0);
    lblChaves->setText(chaves_.isEmpty()
                           ? QStringLiteral("&Nenhuma chave de assinatura criada: os arquivos de licença só "
                                            "podem ser emitidos depois que uma for criada.")
                           : QStringLiteral("&Chaves de assinatura, a mais recente primeiro: ela assina os "
                                            "arquivos de licença; as anteriores conferem os arquivos que "
                                            "assinaram."));
    BtnExportar->setEnabled(!chaves_.isEmpty());
}

// Every early return leaves the database untouched. The menu line found here serves twice: for the
// permission test and as an argument to CriaChaveDeAssinatura.
void TfrmChaveAssinatura::BtnCriarClick() {
    TZConnection& conexao = *DM1->ZConnection;
    const int linha = LinhaDoGrupoDeAcesso();
    if (!OperadorPodeUsarItem(conexao, IdOperadorLogado, linha)) {
        Mensagem(SemPermissaoChaveMensagem(), windowTitle(), mb::MB_ICONERROR | mb::MB_OK);
        return;
    }
    // The first key is made without a question; the warning about products needing a new public
    // key matters only when one already exists. Any answer but IDYES stops here.
    if (!chaves_.isEmpty() &&
        Mensagem(QStringLiteral("Já existe uma chave de assinatura. Criar uma nova?\rOs arquivos emitidos "
                                "depois serão assinados pela nova chave, e os produtos precisarão da nova "
                                "chave pública para conferi-los; os arquivos já emitidos continuam "
                                "conferidos pela chave anterior."),
                 windowTitle(), mb::MB_ICONQUESTION | mb::MB_YESNO, false) != mb::IDYES)
        return;
    std::optional<TSegredo> frase = TfrmFraseSenha::Pede(
        this, TfrmFraseSenha::Uso::NovaChave, QStringLiteral("Nova chave de assinatura"),
        QStringLiteral("A chave privada fica gravada no banco de dados cifrada por esta frase-senha, que "
                       "não é gravada em lugar nenhum: sem ela nenhum arquivo de licença pode ser "
                       "assinado. Use ao menos %1 caracteres e guarde-a em lugar seguro.")
            .arg(TamanhoMinimoFrase));
    if (!frase)
        return;
    TChaveAssinatura nova;
    {
        // The guard puts the normal cursor back when the block ends, including when
        // CriaChaveDeAssinatura throws. The block closes before the final message, so that box
        // does not appear under an hourglass.
        SetScreenCursor(TCursor::crHourGlass);
        const auto cursor = qScopeGuard([] { SetScreenCursor(TCursor::crDefault); });
        nova = CriaChaveDeAssinatura(conexao, *frase, IdOperadorLogado, linha);
    }
    // Destroys the passphrase now; otherwise it would stay in memory until the user dismissed the
    // message below.
    frase.reset();
    Atualiza();
    Mensagem(QStringLiteral("Chave de assinatura %1 criada.").arg(nova.id), windowTitle(),
             mb::MB_ICONINFORMATION | mb::MB_OK);
}

void TfrmChaveAssinatura::BtnExportarClick() {
    // With no current row, currentRow() is -1 and the first key is taken. On an empty list that
    // gives 0 >= 0 in the next test, which returns.
    const int linha = tblChaves->currentRow() >= 0 ? tblChaves->currentRow() : 0;
    if (linha >= chaves_.size())
        return;
    // This is a reference into chaves_, used until the last message, so nothing in between may
    // call Atualiza.
    const TChaveAssinatura& chave = chaves_[linha];
    const QString arquivo = ArquivoParaSalvar(QStringLiteral("Exportar chave pública"),
                                              QStringLiteral("vantoro-%1.pub").arg(chave.id),
                                              QStringLiteral("Chave pública (*.pub);;Todos os arquivos (*)"));
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    const QByteArray texto = TextoDaChavePublica(chave.publica);
    // A short write counts as a failure, and flush() brings out errors of buffered data, such as a
    // full disk, while they can still be reported; close() returns nothing to test.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto) != texto.size() || !f.flush())
        throw Exception(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(arquivo, f.errorString()));
    f.close();
    Mensagem(QStringLiteral("Chave pública %1 gravada em %2.").arg(chave.id, arquivo), windowTitle(),
             mb::MB_ICONINFORMATION | mb::MB_OK);
}
