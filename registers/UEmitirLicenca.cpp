/*
 * Takes one customer or a selection through issuing licence files, from the first check to the
 * closing message. Both paths share an order: read the customers and sort out refusals, find the
 * signing key, ask for the destination, open the key with the passphrase, then issue. Any step
 * that yields nothing ends the run. The helpers ChaveQueAssina and AbreChave show their own error
 * boxes, so their callers just return on an empty optional. MenuDeEmissao supplies the menu item
 * that starts such a run.
 */
#include "registers/UEmitirLicenca.h"

#include "data/UAssinatura.h"
#include "data/UDM1.h"
#include "data/UEmissaoLicenca.h"
#include "data/USenha.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UFileDialog.h"
#include "platform/ui/UForm.h"
#include "registers/UHoje.h"
#include "registers/UfrmFraseSenha.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <algorithm>

namespace {

const QString Titulo = QStringLiteral("Emitir arquivo de licença");

void Erro(const QString& texto) {
    Mensagem(texto, Titulo, mb::MB_ICONERROR | mb::MB_OK);
}

// The id of the key that signs, or nothing (the user told) when no key was made yet.
std::optional<QString> ChaveQueAssina() {
    const QList<TChaveAssinatura> chaves = ChavesDeAssinatura(*DM1->ZConnection);
    if (chaves.isEmpty()) {
        Erro(SemChaveMensagem());
        return std::nullopt;
    }
    // Only the id is kept, for the passphrase prompt; the choice rests on ChavesDeAssinatura
    // putting the signing key first.
    return chaves.first().id;
}

// The key opened with the passphrase typed, or nothing (the reason told) when the user cancels or
// the passphrase is wrong.
std::optional<TAssinante> AbreChave(QWidget* janela, const QString& chave, const QString& oQue) {
    std::optional<TSegredo> frase = TfrmFraseSenha::Pede(
        janela, TfrmFraseSenha::Uso::Assinar, Titulo,
        QStringLiteral("Frase-senha da chave de assinatura %1, para assinar %2:").arg(chave, oQue));
    if (!frase)
        return std::nullopt;
    {
        // The guard restores the cursor on success, on a wrong passphrase and on any other
        // exception. The inner block ends before the error box opens, so that box does not appear
        // under an hourglass.
        SetScreenCursor(TCursor::crHourGlass);
        const auto cursor = qScopeGuard([] { SetScreenCursor(TCursor::crDefault); });
        try {
            // Only EFraseErrada is turned into a message here; any other exception passes on to
            // the caller.
            return TAssinante::Abre(*DM1->ZConnection, *frase);
        } catch (const EFraseErrada&) {
        }
    }
    Erro(FraseErradaMensagem());
    return std::nullopt;
}

QString Recusas(const std::vector<TClienteLicenca>& recusados) {
    QStringList linhas;
    for (const TClienteLicenca& c : recusados)
        linhas << c.recusa;
    return linhas.join(CR);
}

} // namespace

void EmiteArquivoDeLicenca(QWidget* janela, qint64 idPessoa) {
    TZConnection& conexao = *DM1->ZConnection;
    const QDate hoje = Hoje();
    // A list with a single id goes in, so the front element is the customer asked for. An empty
    // result ends the run without a message.
    const std::vector<TClienteLicenca> lido = LeClientesParaLicenca(conexao, {idPessoa}, hoje);
    if (lido.empty())
        return;
    if (!lido.front().recusa.isEmpty()) {
        Erro(lido.front().recusa + CR + QStringLiteral("Nenhum arquivo de licença foi emitido."));
        return;
    }
    const std::optional<QString> chave = ChaveQueAssina();
    if (!chave)
        return;
    // The suggested name comes from the content read above, before any passphrase is typed;
    // cancelling the dialog returns an empty path and ends the run.
    const QString arquivo =
        ArquivoParaSalvar(Titulo, NomeDoArquivoDeLicenca(lido.front().conteudo, idPessoa, false),
                          QStringLiteral("Arquivo de licença (*.txt);;Todos os arquivos (*)"));
    if (arquivo.isEmpty())
        return;
    std::optional<TAssinante> assinante = AbreChave(janela, *chave, QStringLiteral("o arquivo de licença"));
    if (!assinante)
        return;
    TEmissaoLicencas feito;
    {
        SetScreenCursor(TCursor::crHourGlass);
        const auto cursor = qScopeGuard([] { SetScreenCursor(TCursor::crDefault); });
        // EmiteLicencas asks the callback where each customer's file goes. With one customer, the
        // answer is the path chosen, whatever the argument.
        feito = EmiteLicencas(conexao, *assinante, {idPessoa}, hoje, IdOperadorLogado,
                              [&arquivo](const TClienteLicenca&) { return arquivo; });
    }
    // The earlier check does not settle the outcome: the customer may have been refused during the
    // issue itself, so the result is examined again and its reasons shown.
    if (feito.emitidas.empty()) {
        Erro(Recusas(feito.recusadas) + CR + QStringLiteral("Nenhum arquivo de licença foi emitido."));
        return;
    }
    const TLicencaEmitida& e = feito.emitidas.front();
    Mensagem(QStringLiteral("Arquivo de licença nº %1 gravado em %2.")
                 .arg(e.numero)
                 .arg(QDir::toNativeSeparators(e.arquivo)),
             Titulo, mb::MB_ICONINFORMATION | mb::MB_OK);
}

void EmiteArquivosDeLicenca(QWidget* janela, const QList<qint64>& idPessoas) {
    TZConnection& conexao = *DM1->ZConnection;
    const QDate hoje = Hoje();
    const std::vector<TClienteLicenca> lidos = LeClientesParaLicenca(conexao, idPessoas, hoje);
    if (lidos.empty()) {
        Mensagem(QStringLiteral("Selecione as licenças dos clientes que receberão o arquivo."), Titulo,
                 mb::MB_ICONINFORMATION | mb::MB_OK);
        return;
    }
    std::vector<TClienteLicenca> recusados;
    // Refused customers are copied out, not removed, because the list is needed again after the
    // issue to tell old refusals from new ones.
    for (const TClienteLicenca& c : lidos)
        if (!c.recusa.isEmpty())
            recusados.push_back(c);
    // With 5 customers read and 2 refused, aptos is 3, the number used in the question and in the
    // passphrase prompt.
    const std::size_t aptos = lidos.size() - recusados.size();
    if (aptos == 0) {
        Erro(Recusas(recusados) + CR + QStringLiteral("Nenhum arquivo de licença foi emitido."));
        return;
    }
    if (!recusados.empty() &&
        Mensagem(Recusas(recusados) + CR +
                     QStringLiteral("Emitir os arquivos dos outros %1 clientes?").arg(aptos),
                 Titulo, mb::MB_ICONQUESTION | mb::MB_YESNO, false) != mb::IDYES)
        return;
    const std::optional<QString> chave = ChaveQueAssina();
    if (!chave)
        return;
    const QString pasta = PastaParaSalvar(QStringLiteral("Pasta dos arquivos de licença"));
    if (pasta.isEmpty())
        return;
    std::optional<TAssinante> assinante =
        AbreChave(janela, *chave,
                  aptos == 1 ? QStringLiteral("1 arquivo de licença")
                             : QStringLiteral("%1 arquivos de licença").arg(aptos));
    if (!assinante)
        return;
    TEmissaoLicencas feito;
    {
        SetScreenCursor(TCursor::crHourGlass);
        const auto cursor = qScopeGuard([] { SetScreenCursor(TCursor::crDefault); });
        const QDir destino(pasta);
        // The whole selection is passed again, including customers already refused, so
        // feito.recusadas can repeat refusals the user has seen. The callback names each file
        // inside the chosen folder from that customer's content and id.
        feito = EmiteLicencas(
            conexao, *assinante, idPessoas, hoje, IdOperadorLogado, [&destino](const TClienteLicenca& c) {
                return destino.filePath(NomeDoArquivoDeLicenca(c.conteudo, c.idPessoa, true));
            });
    }
    if (feito.emitidas.empty()) {
        Erro(Recusas(feito.recusadas) + CR + QStringLiteral("Nenhum arquivo de licença foi emitido."));
        return;
    }
    // The placeholders are filled in two steps. For 3 files, the first arg replaces %1 and leaves
    // %2, which the arg below then fills with the folder; in the singular text the folder is %1
    // itself.
    QString texto = feito.emitidas.size() == 1
                        ? QStringLiteral("1 arquivo de licença gravado em %1.")
                        : QStringLiteral("%1 arquivos de licença gravados em %2.").arg(feito.emitidas.size());
    texto = texto.arg(QDir::toNativeSeparators(pasta));
    // Customers changed by someone else between the question and the issue.
    std::vector<TClienteLicenca> mudaram;
    // Keeps only refusals whose idPessoa was not among those shown before the question. If
    // customer 7 was refused then and customers 7 and 9 are refused now, only 9 is reported. The
    // reasons are appended after the last arg call, so a percent sign in them is not taken for a
    // placeholder.
    for (const TClienteLicenca& c : feito.recusadas)
        if (std::none_of(recusados.begin(), recusados.end(),
                         [&c](const TClienteLicenca& r) { return r.idPessoa == c.idPessoa; }))
            mudaram.push_back(c);
    if (!mudaram.empty())
        texto += CR + Recusas(mudaram);
    Mensagem(texto, Titulo, (mudaram.empty() ? mb::MB_ICONINFORMATION : mb::MB_ICONWARNING) | mb::MB_OK);
}

TMenuDeEmissao MenuDeEmissao(TForm& janela, std::function<void()> emite) {
    TMenuDeEmissao m;
    m.barra = new QMenuBar(&janela);
    m.barra->setObjectName(QStringLiteral("MainMenu1"));
    m.opcoes = m.barra->addMenu(QStringLiteral("&Opções"));
    m.opcoes->setObjectName(QStringLiteral("Opcoes1"));
    m.opcoes->menuAction()->setObjectName(QStringLiteral("Opcoes1"));
    m.emitir = m.opcoes->addAction(QStringLiteral("Emitir arquivo de licença…"));
    m.emitir->setObjectName(QStringLiteral("EmitirArquivo1"));
    // The window is the connection's context, so the link ends with it. The callable is moved into
    // the lambda, which keeps it for every later click; ExecutaProtegido runs it so that an
    // exception does not escape into Qt's event loop.
    QObject::connect(m.emitir, &QAction::triggered, &janela,
                     [emite = std::move(emite)] { ExecutaProtegido(emite); });
    janela.SetMenu(m.barra);
    return m;
}
