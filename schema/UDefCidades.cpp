#include "schema/UDefCidades.h"

#include "schema/UDefComum.h"
#include "util/UArquivo.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>
#include <QTextStream>
#include <optional>

std::unique_ptr<TTabela> DefCidades() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "cidades";
    t->AddCampo("codCidade", TipoCampo::Varchar, 7, 0, "", false, ModoNulo::NaoNulo, true, "");
    t->AddCampo("uf", TipoCampo::Varchar, 2, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("cidade", TipoCampo::Varchar, 30, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("chk", TipoCampo::Varchar, 1, 0, "I", false, ModoNulo::Nulo, false, ComentarioChk());
    return t;
}

namespace {

// A reader of one seed line: INSERT [INTO] <table> [(<columns>)] VALUES (<literal>, ...), ...
// [;] and nothing else. Literals are texts, numbers, NULL and DEFAULT; a backslash is refused
// anywhere, since whether it escapes depends on the server's mode and a text must end where
// this reader says it does.
class LeitorInsercao {
public:
    LeitorInsercao(const QString& linha, const QString& schema) : s_(linha), schema_(schema) {}

    bool valida() {
        if (s_.contains(u'\\'))
            return false;
        if (!palavra(u"INSERT"))
            return false;
        palavra(u"INTO");
        if (!tabela())
            return false;
        espacos();
        if (i_ < s_.size() && s_[i_] == u'(') {
            ++i_;
            do {
                if (!identificador().has_value())
                    return false;
            } while (simbolo(u','));
            if (!simbolo(u')'))
                return false;
        }
        if (!palavra(u"VALUES") && !palavra(u"VALUE"))
            return false;
        do {
            if (!simbolo(u'('))
                return false;
            do {
                if (!literal())
                    return false;
            } while (simbolo(u','));
            if (!simbolo(u')'))
                return false;
        } while (simbolo(u','));
        simbolo(u';');
        espacos();
        return i_ == s_.size();
    }

private:
    void espacos() {
        while (i_ < s_.size() && (s_[i_] == u' ' || s_[i_] == u'\t' || s_[i_] == u'\r'))
            ++i_;
    }
    bool simbolo(QChar c) {
        espacos();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    static bool letra(QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'$';
    }
    bool palavra(QStringView w) {
        espacos();
        const qsizetype fim = i_ + w.size();
        if (fim > s_.size() || QStringView(s_).mid(i_, w.size()).compare(w, Qt::CaseInsensitive) != 0 ||
            (fim < s_.size() && letra(s_[fim])))
            return false;
        i_ = fim;
        return true;
    }
    std::optional<QString> identificador() {
        espacos();
        if (i_ < s_.size() && s_[i_] == u'`') {
            const qsizetype fim = s_.indexOf(u'`', i_ + 1);
            if (fim < 0)
                return std::nullopt;
            const QString nome = s_.mid(i_ + 1, fim - i_ - 1);
            i_ = fim + 1;
            return nome;
        }
        const qsizetype inicio = i_;
        while (i_ < s_.size() && letra(s_[i_]))
            ++i_;
        if (i_ == inicio)
            return std::nullopt;
        return s_.mid(inicio, i_ - inicio);
    }
    // `schema`.`cidades`: the cities of the application's database, nothing else.
    bool tabela() {
        const auto banco = identificador();
        if (!banco || banco->compare(schema_, Qt::CaseInsensitive) != 0 || !simbolo(u'.'))
            return false;
        const auto nome = identificador();
        return nome && nome->compare(QStringLiteral("cidades"), Qt::CaseInsensitive) == 0;
    }
    bool literal() {
        espacos();
        if (i_ >= s_.size())
            return false;
        const QChar c = s_[i_];
        if (c == u'\'' || c == u'"') {
            for (++i_; i_ < s_.size(); ++i_) {
                if (s_[i_] != c)
                    continue;
                if (i_ + 1 < s_.size() && s_[i_ + 1] == c) {
                    ++i_;
                    continue;
                }
                ++i_;
                return true;
            }
            return false;
        }
        if (palavra(u"NULL") || palavra(u"DEFAULT"))
            return true;
        static const QRegularExpression numero(QStringLiteral("[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?"));
        const auto m = numero.match(s_, i_, QRegularExpression::NormalMatch,
                                    QRegularExpression::AnchorAtOffsetMatchOption);
        if (!m.hasMatch() || (i_ + m.capturedLength() < s_.size() && letra(s_[i_ + m.capturedLength()])))
            return false;
        i_ += m.capturedLength();
        return true;
    }

    const QString& s_;
    const QString& schema_;
    qsizetype i_ = 0;
};

} // namespace

bool InsercaoDeCidades(const QString& linha, const QString& schema) {
    QString texto = linha;
    texto.replace(QStringLiteral(":schema"), schema, Qt::CaseInsensitive);
    return LeitorInsercao(texto, schema).valida();
}

std::unique_ptr<TExtras> DefCargaCidades() {
    auto e = std::make_unique<TExtras>();
    // The table itself is counted: the server's row estimate in information_schema reads 0 on a
    // full table for a while after a restart, and seeding a full table fails every start-up.
    e->Sql = QStringList{
        "SELECT COUNT(*) AS table_rows",
        "FROM `:schema`.`cidades`",
    };
    e->Campo = "table_rows";
    e->Valor = "0";
    e->Fase = 2;
    // A seed cut half-way leaves no city behind, so the next start-up seeds again.
    e->Transacao = true;

    // The working folder first, then the data folder of an installed program
    // (<prefix>/bin/vantoro reads <prefix>/share/vantoro/cidades.sql). A missing or unreadable
    // file is no error: the installation simply brings no seed.
    QFile arquivo(QDir::current().filePath(QStringLiteral("cidades.sql")));
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        arquivo.setFileName(QDir::cleanPath(PastaExecutavel() +
                                            QStringLiteral("../share/vantoro/cidades.sql")));
        if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
            return e;
    }
    QTextStream in(&arquivo);
    in.setEncoding(QStringConverter::Utf8);
    QString linha;
    QList<std::pair<int, QString>> linhas; // number in the file, text
    for (int numero = 1; in.readLineInto(&linha); ++numero) {
        // A blank line would reach the server as an empty query and fail the whole start-up.
        if (!linha.trimmed().isEmpty()) {
            *e->AddScript() = QStringList{linha};
            linhas.append({numero, linha});
        }
    }
    // The file lies in whatever folder the program is started from, and its lines run with the
    // program's privileges: only the inclusion of cities is accepted from it.
    e->Recusa = [linhas](const QString& schema) {
        for (const auto& [numero, texto] : linhas)
            if (!InsercaoDeCidades(texto, schema))
                return QStringLiteral(
                           "O arquivo cidades.sql foi recusado: a linha %1 não é uma inclusão na "
                           "tabela cidades (INSERT INTO `:schema`.`cidades` ... VALUES ...). Nada do "
                           "arquivo foi gravado.")
                    .arg(numero);
        return QString();
    };
    return e;
}
