/*
 * Fills a test database with a repeatable register: a city list run from a SQL script, then people
 * written by one multi-row INSERT. A person's fields come from the row number alone, by indexing
 * the word tables modulo their size or by seeding Digitos, so no clock or random source takes
 * part. The city codes in the table here have to exist in the script, so the cities are loaded
 * before the people.
 */
#include "Semeadura.h"

#include "BancoPessoas.h"
#include "support/TestServer.h"

#include <QFile>
#include <QStringList>
#include <stdexcept>

using namespace testsupport;

namespace pessoas {

// Runs the script line by line, so each statement in it has to stand whole on one line.
void CarregaCidades(MYSQL* m, const QString& banco) {
    QFile arquivo(QStringLiteral(VANTORO_SOURCE_DIR "/data/cidades.sql"));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw std::runtime_error("data/cidades.sql cannot be read");
    const QString sql = QString::fromUtf8(arquivo.readAll()).replace(QStringLiteral(":schema"), banco);
    // The fixture's few cities go first; people that point at them keep their codes.
    exec(m, "SET FOREIGN_KEY_CHECKS = 0");
    // MySQL refuses to truncate a table that a foreign key refers to, hence the checks switched
    // off around it. The switch belongs to the session, so these statements must share one
    // connection.
    exec(m, "TRUNCATE TABLE cidades");
    // Switching the checks on again does not recheck stored rows: a person whose city is absent
    // from the new list would go unnoticed here.
    exec(m, "SET FOREIGN_KEY_CHECKS = 1");
    for (const QString& linha : sql.split(QLatin1Char('\n')))
        if (!linha.trimmed().isEmpty())
            exec(m, linha);
}

namespace {

const char* const Nomes[] = {"ANA",      "BRUNO",    "CARLA",    "DIEGO",  "EDUARDA", "FELIPE",
                             "GABRIELA", "HENRIQUE", "ISABELA",  "JOAO",   "LARISSA", "MARCOS",
                             "NATALIA",  "OTAVIO",   "PATRICIA", "RAFAEL", "SABRINA", "THIAGO"};
const char* const Sobrenomes[] = {"SILVA",    "SANTOS",  "OLIVEIRA", "SOUZA", "RODRIGUES", "FERREIRA",
                                  "ALVES",    "PEREIRA", "LIMA",     "GOMES", "COSTA",     "RIBEIRO",
                                  "CARVALHO", "ARAUJO",  "MARTINS",  "ROCHA"};
const char* const Ramos[] = {"COMERCIO DE ALIMENTOS",
                             "TRANSPORTES",
                             "MATERIAIS DE CONSTRUCAO",
                             "AUTO PECAS",
                             "DISTRIBUIDORA",
                             "FARMACIA",
                             "PAPELARIA",
                             "INFORMATICA",
                             "CONFECCOES"};
// The four values stay together so that a person's phones, postcode and district agree with the
// city.
struct Cidade {
    const char* codigo;
    const char* ddd;
    const char* cep;
    const char* bairro;
};
const Cidade Cidades[] = {
    {"3550308", "11", "01.310-100", "BELA VISTA"},       {"3304557", "21", "20.040-002", "CENTRO"},
    {"3106200", "31", "30.130-010", "FUNCIONARIOS"},     {"4106902", "41", "80.020-310", "CENTRO"},
    {"4314902", "51", "90.010-150", "CENTRO HISTORICO"}, {"2927408", "71", "40.015-970", "COMERCIO"},
    {"2611606", "81", "50.030-230", "BOA VISTA"},        {"2304400", "85", "60.160-230", "ALDEOTA"},
    {"3509502", "19", "13.015-904", "CAMBUI"},           {"4205407", "48", "88.010-400", "CENTRO"},
    {"5208707", "62", "74.015-010", "SETOR CENTRAL"},    {"3543402", "16", "14.010-060", "JARDIM SUMARE"},
};
const char* const Ruas[] = {"RUA DAS FLORES",   "AV. BRASIL",           "RUA XV DE NOVEMBRO",
                            "AV. PAULISTA",     "RUA SETE DE SETEMBRO", "AV. GETULIO VARGAS",
                            "RUA DA CONSOLACAO"};

// A number of n digits taken from a seed, never all the same digit.
QString Digitos(quint64 semente, int n) {
    QString s;
    for (int i = 0; i < n; ++i) {
        // The unsigned product wraps modulo 2^64, which is well defined. The digit comes from bit
        // 33 upwards because the low bits of such a generator repeat after short cycles.
        semente = semente * 6364136223846793005ULL + 1442695040888963407ULL;
        s += QChar(u'0' + static_cast<char16_t>((semente >> 33) % 10));
    }
    // Changes the last digit of a uniform run: 7777 becomes 7778 and 9999 becomes 9990. n must be
    // at least 1, since the first digit is read.
    if (s.count(s.at(0)) == n)
        s[n - 1] = QChar(u'0' + (s.at(0).digitValue() + 1) % 10);
    return s;
}

} // namespace

// Adds to whatever the table holds. quantos must be at least 1, because the INSERT needs a row.
void SemeiaPessoas(MYSQL* m, int quantos) {
    QStringList linhas;
    for (int i = 0; i < quantos; ++i) {
        // Two rows in three are companies: 0 and 2 are, 1 is a natural person.
        const bool juridica = i % 3 != 1;
        const QString grupo = QStringLiteral("CCCFT").mid(i % 5, 1);
        // The step of 7 shares no factor with the 16 surnames, so all of them are used before one
        // returns. Row 1 gives BRUNO PEREIRA, with LIMA as the second surname.
        const QString nome = QString::fromLatin1(Nomes[i % std::size(Nomes)]) + QLatin1Char(' ') +
                             QString::fromLatin1(Sobrenomes[(i * 7) % std::size(Sobrenomes)]);
        const QString sobrenome = QString::fromLatin1(Sobrenomes[(i * 5 + 3) % std::size(Sobrenomes)]);
        QString razao, fantasia, documento, rgIe;
        if (juridica) {
            const QString ramo = QString::fromLatin1(Ramos[i % std::size(Ramos)]);
            razao = (sobrenome + QStringLiteral(" ") + ramo).left(38) + QStringLiteral(" LTDA");
            fantasia = sobrenome + QStringLiteral(" ") + ramo.section(QLatin1Char(' '), 0, 0);
            // Eight digits and the branch number 0001 make the 12-digit base; the two check digits
            // bring it to 14. A CPF goes from 9 to 11 in the same way.
            documento = ComDigitos(Digitos(1000 + i, 8) + QStringLiteral("0001"));
            rgIe = Digitos(5000 + i, 12);
        } else {
            razao = nome + QLatin1Char(' ') + sobrenome;
            fantasia = QString::fromLatin1(Nomes[i % std::size(Nomes)]);
            documento = ComDigitos(Digitos(9000 + i, 9));
            rgIe = Digitos(7000 + i, 9);
        }
        const Cidade& c = Cidades[i % std::size(Cidades)];
        // The first digit is overwritten with 3 here and with 9 for the mobile. Each field has its
        // own seed base, so the parts of one row do not copy each other.
        const QString tel =
            QStringLiteral("(%1)%2-%3")
                .arg(QLatin1String(c.ddd), Digitos(300 + i, 4).replace(0, 1, "3"), Digitos(400 + i, 4));
        const QString cel =
            QStringLiteral("(%1)%2-%3")
                .arg(QLatin1String(c.ddd), Digitos(500 + i, 4).replace(0, 1, "9"), Digitos(600 + i, 4));
        const QString email =
            (juridica ? QStringLiteral("CONTATO@") + fantasia.section(QLatin1Char(' '), 0, 0) +
                            QStringLiteral(".COM.BR")
                      : nome.section(QLatin1Char(' '), 0, 0) + QLatin1Char('.') + sobrenome +
                            QStringLiteral("@EMAIL.COM"));
        // Only carriers, rows 4, 9, 14 and so on, get vehicle data; row 9 has the plate ABC1D19.
        const bool transportador = grupo == QLatin1String("T");
        // The values follow the column list of the INSERT below, 18 in each, so a change to one
        // needs the same change in the other. NULL is added without Literal to reach the server as
        // a keyword, not as text.
        linhas << QStringLiteral("(%1)").arg(QStringList{
            Literal(m, grupo),
            Literal(m, juridica ? QStringLiteral("J") : QStringLiteral("F")),
            Literal(m, razao),
            Literal(m, fantasia),
            Literal(m, documento),
            Literal(m, rgIe),
            Literal(m, tel),
            Literal(m, cel),
            Literal(m, email),
            Literal(m, QString::fromLatin1(c.codigo)),
            Literal(m, QString::fromLatin1(c.bairro)),
            Literal(m, QString::fromLatin1(Ruas[i % std::size(Ruas)])),
            Literal(m, QString::number(10 + (i * 37) % 1900)),
            Literal(m, QString::fromLatin1(c.cep)),
            transportador ? Literal(m, QStringLiteral("ABC1D%1").arg(10 + i)) : QStringLiteral("NULL"),
            transportador ? Literal(m, QStringLiteral("SP")) : QStringLiteral("NULL"),
            transportador ? Literal(m, Digitos(800 + i, 8)) : QStringLiteral("NULL"),
            QStringLiteral("1"),
        }
                                                 .join(QStringLiteral(", ")));
    }
    // idPessoa is left to the server, so in a freshly truncated table row i becomes person i + 1.
    exec(m, QStringLiteral(
                "INSERT INTO pessoas (grupo, tipo, razaoSocial, nomeFantasia, cpfCnpj, rgIe, tel, cel, "
                "email, codCidade, bairro, logradouro, numero, cep, placaVeiculo, ufVeiculo, rntc, "
                "idOperador) VALUES ") +
                linhas.join(QStringLiteral(", ")));
}

} // namespace pessoas
