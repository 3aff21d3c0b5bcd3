#include "shell/UInicio.h"

#include "platform/ui/UAplicacao.h"
#include "shell/UMDI.h"
#include "util/UArquivo.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

void PreparaInicio(const std::function<void()>& verificaEstrutura) {
    try {
        MostraStatus(QStringLiteral("Verificando estrutura do banco de dados"));
        if (verificaEstrutura)
            verificaEstrutura();
        MDI = std::make_unique<TMDI>();
    } catch (const std::exception& e) {
        const QString mensagem = MensagemDe(e);
        // The client library's connection failures ("Can't connect ...") are recognised however
        // deeply the provisioning labels wrapped them.
        const QString detalhe = mensagem.contains(QStringLiteral("t connect"))
                                    ? QStringLiteral("Não foi possivel se conectar ao servidor.")
                                    : mensagem;
        Mensagem(QStringLiteral("Erro na conexão.") + CR + detalhe, QStringLiteral("MySQL"),
                 mb::MB_ICONERROR);
        Terminate();
    }
}
