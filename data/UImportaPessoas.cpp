#include "data/UImportaPessoas.h"

#include <algorithm>
#include <exception>
#include <thread>

TImportacaoPessoas::TImportacaoPessoas(TZConnection& conexao, const TDataSet& pessoas)
    : conexao_(conexao), campos_(CamposImportaveis(pessoas)) {}

namespace {

// Runs `confere(parte)` for each part, one a thread but the first, which runs here; the first
// failure is thrown once all have ended.
template <class Confere> void LadoALado(int partes, const Confere& confere) {
    std::vector<std::exception_ptr> falhas(static_cast<std::size_t>(partes));
    const auto protegida = [&](int parte) {
        try {
            confere(parte);
        } catch (...) {
            falhas[static_cast<std::size_t>(parte)] = std::current_exception();
        }
    };
    std::vector<std::thread> linhas;
    for (int parte = 1; parte < partes; ++parte)
        linhas.emplace_back(protegida, parte);
    protegida(0);
    for (std::thread& t : linhas)
        t.join();
    for (const std::exception_ptr& falha : falhas)
        if (falha)
            std::rethrow_exception(falha);
}

} // namespace

void TImportacaoPessoas::Confere(const TArquivoCSV& arquivo, const QStringList& mapeamento) {
    TMapeamento m = MontaMapeamento(campos_, mapeamento, grupoPadrao_);
    const TCidades cidades = TCidades::DoBanco(conexao_);

    // A large file is checked in runs of records side by side, one a processor: the records do
    // not depend on each other, and the server has nothing to do meanwhile. Each run writes the
    // values of its records in their own places.
    const qsizetype total = arquivo.linhas.size();
    const int partes = static_cast<int>(
        std::clamp<qsizetype>(std::min<qsizetype>(std::thread::hardware_concurrency(), total / 5000), 1, 4));
    std::vector<TConferidas> conferidas(static_cast<std::size_t>(partes));
    std::vector<QByteArrayView> valores(static_cast<std::size_t>(total * m.colunas.size()));
    LadoALado(partes, [&](int parte) {
        TConferidas& saida = conferidas[static_cast<std::size_t>(parte)];
        const qsizetype de = total * parte / partes, ate = total * (parte + 1) / partes;
        saida.aceitas.reserve(static_cast<std::size_t>(ate - de));
        for (qsizetype r = de; r < ate; ++r)
            ConfereRegistro(arquivo, r, m, cidades, valores, saida);
    });

    mapeamento_ = std::move(m);
    aceitas_ = TAceitas{{}, std::move(valores), arquivo.texto, arquivo.extra, {}};
    recusas_.clear();
    for (TConferidas& c : conferidas) {
        aceitas_.linhas.insert(aceitas_.linhas.end(), c.aceitas.begin(), c.aceitas.end());
        recusas_ += c.recusas;
        aceitas_.guarda.Junta(std::move(c.guarda));
    }
}

TResultadoImportacao TImportacaoPessoas::Importa(TRepetidos politica,
                                                 const std::function<bool(int, int)>& progresso) {
    return TGravacaoPessoas(conexao_, aceitas_, mapeamento_.colunas, mapeamento_.grupoDoPadrao)
        .Grava(politica, progresso);
}

QByteArray TImportacaoPessoas::RecusasCSV() const {
    const auto campo = [](const QString& v) {
        if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')))
            return v.toUtf8();
        QString q = v;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QByteArray("\"") + q.toUtf8() + '"';
    };
    QByteArray csv("\xEF\xBB\xBFLinha;Motivo\r\n");
    for (const TRecusa& r : recusas_)
        csv += QByteArray::number(r.linha) + ';' + campo(r.motivo) + "\r\n";
    return csv;
}
