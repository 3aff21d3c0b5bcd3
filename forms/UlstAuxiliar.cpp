#include "forms/UlstAuxiliar.h"

#include "data/UDM1.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "forms/UBarraBotoes.h"
#include "platform/db/ZConnection.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UForm.h"
#include "util/UErro.h"
#include "util/UString.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString Grupo = QStringLiteral("Concultas");

// What is typed in the grid is the search, not the grid's own search by first letter.
class TDigitacao : public QObject {
public:
    TDigitacao(QObject* pai, std::function<void(QChar)> digita) : QObject(pai), digita_(std::move(digita)) {}
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        // The copy keys copy the grid's row, whatever text they come with.
        if (tecla->matches(QKeySequence::Copy))
            return false;
        const QString texto = tecla->text();
        if (texto.size() != 1 || !(texto[0].isPrint() || texto[0] == QChar(8)) || tecla->key() == Qt::Key_Tab)
            return false;
        ExecutaProtegido([&] { digita_(texto[0]); });
        return true;
    }

private:
    std::function<void(QChar)> digita_;
};

// Runs the dialog; on OK hands its dataset, on the row chosen, to escolhida.
bool Executa(QWidget* chamador, const TListaAuxiliar& lista, TConsulta& consulta,
             const std::function<void(TDataSet&)>& escolhida) {
    TlstAuxiliar dialogo(chamador, lista, consulta);
    dialogo.CarregarConsulta();
    dialogo.AjustaTamanho();
    if (chamador) {
        // Over the middle of the calling window, and all of it on that window's screen.
        QPoint canto = chamador->window()->geometry().center() - dialogo.rect().center();
        if (const QScreen* tela = chamador->window()->screen()) {
            const QRect area = tela->availableGeometry();
            const QSize tamanho = dialogo.frameGeometry().size();
            canto.setX(std::clamp(canto.x(), area.left(),
                                  std::max(area.left(), area.right() + 1 - tamanho.width())));
            canto.setY(std::clamp(canto.y(), area.top(),
                                  std::max(area.top(), area.bottom() + 1 - tamanho.height())));
        }
        dialogo.move(canto);
    }
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    escolhida(*dialogo.zrqAuxiliar);
    return true;
}

// The best match first, so that Enter takes what was meant: the name exactly as typed, then the
// names that start with it, then the rest in the list's own order (the server's collation ignores
// case and accents in both). `texto` is escaped already, `inicio` the same with '%' for blanks.
void OrdenaPelaSemelhanca(QStringList& linhas, const QStringList& colunas, const QString& texto,
                          const QString& inicio) {
    QStringList iguais, comecam;
    for (const QString& c : colunas) {
        iguais << c + QStringLiteral(" = '") + texto + QLatin1Char('\'');
        comecam << c + QStringLiteral(" LIKE '") + inicio + QStringLiteral("%'");
    }
    const QString ordem = QStringLiteral("CASE WHEN ") + iguais.join(QStringLiteral(" OR ")) +
                          QStringLiteral(" THEN 0 WHEN ") + comecam.join(QStringLiteral(" OR ")) +
                          QStringLiteral(" THEN 1 ELSE 2 END");
    static const QRegularExpression ordenada(QStringLiteral("\\bORDER\\s+BY\\b"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (QString& linha : linhas)
        if (const QRegularExpressionMatch m = ordenada.match(linha); m.hasMatch()) {
            linha.insert(m.capturedEnd(), QLatin1Char(' ') + ordem + QLatin1Char(','));
            return;
        }
    linhas << QStringLiteral("ORDER BY ") + ordem;
}

} // namespace

std::optional<QVariantMap> EscolheNaLista(QWidget* chamador, const TListaAuxiliar& lista,
                                          TConsulta& consulta) {
    QVariantMap linha;
    const bool escolheu = Executa(chamador, lista, consulta, [&](TDataSet& dados) {
        for (int i = 0; i < dados.FieldCount(); ++i)
            linha.insert(dados.Fields(i)->FieldName(), dados.Fields(i)->Value());
    });
    if (!escolheu)
        return std::nullopt;
    return linha;
}

bool PreencheDaLista(QWidget* chamador, const TListaAuxiliar& lista, TConsulta& consulta,
                     TDataSet& registro) {
    return Executa(chamador, lista, consulta, [&](TDataSet& dados) {
        for (const TColunaCampo& c : lista.Preenche)
            registro.FieldByName(c.Campo).SetAsString(dados.FieldByName(c.Coluna).AsString());
    });
}

TlstAuxiliar::TlstAuxiliar(QWidget* chamador, const TListaAuxiliar& lista, TConsulta& consulta)
    : QDialog(chamador), SQLModelo(lista.SQL), consulta_(consulta), ocultos_(lista.Ocultos) {
    setObjectName(QStringLiteral("lstAuxiliar"));
    setWindowTitle(lista.Titulo);
    resize(698, 426);

    zrqAuxiliar = new TZReadOnlyQuery(this);
    // A search that matches much shows its first rows at once and reads the rest meanwhile.
    zrqAuxiliar->SetProgressive(true);
    zrqAuxiliar->setObjectName(QStringLiteral("zrqAuxiliar"));
    if (DM1)
        zrqAuxiliar->SetConnection(DM1->ZConnection);
    zrqAuxiliar->AfterOpen = [this](TDataSet&) { OcultarCampos(); };
    dsrAuxiliar = new TDataSource(this);
    dsrAuxiliar->setObjectName(QStringLiteral("dsrAuxiliar"));
    dsrAuxiliar->SetDataSet(zrqAuxiliar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1500);
    connect(Timer1, &QTimer::timeout, this, [this] { ExecutaProtegido([this] { Timer1Timer(); }); });

    MontaGrade();
    DefineComandos();
    MontaBarra();
    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->setSpacing(0);
    janela->addWidget(DBGrid1, 1);
    janela->addWidget(DBMemo);
    janela->addWidget(edtConsulta);
    janela->addWidget(Panel1);
}

TlstAuxiliar::~TlstAuxiliar() = default;

void TlstAuxiliar::MontaGrade() {
    DBGrid1 = new TDBGridEx(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetRowSelect(true);
    DBGrid1->SetTitlesWithFieldNames(true);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->SetDataSource(dsrAuxiliar);
    DBGrid1->installEventFilter(new TDigitacao(this, [this](QChar c) { DBGrid1KeyPress(c); }));

    DBMemo = new TDBMemo(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->SetDataSource(dsrAuxiliar);
    // Five lines of the text shown, in whatever font it comes.
    DBMemo->setMaximumHeight(DBMemo->fontMetrics().lineSpacing() * 5 + 2 * DBMemo->frameWidth() + 8);
    DBMemo->hide();

    edtConsulta = new QLineEdit(this);
    edtConsulta->setObjectName(QStringLiteral("edtConsulta"));
    edtConsulta->setEnabled(false);
    edtConsulta->setAccessibleName(QStringLiteral("Consulta"));

    connect(DBGrid1, &TDBGrid::dblClick, this, &QDialog::accept);
    connect(DBGrid1, &TDBGrid::titleClick, this,
            [this](TField* campo) { ExecutaProtegido([this, campo] { DBGrid1TitleClick(campo); }); });
}

void TlstAuxiliar::MontaBarra() {
    // "Armazenar Consulta" at the bar's left end, the buttons at its right.
    Panel1 = new TBarraBotoes(this);
    cbConsulta = new QCheckBox(QStringLiteral("Armazenar Consulta"));
    cbConsulta->setObjectName(QStringLiteral("cbConsulta"));
    Panel1->AdicionaEsquerda(cbConsulta);
    connect(cbConsulta, &QCheckBox::clicked, this,
            [this] { ExecutaProtegido([this] { cbConsultaClick(); }); });
    for (QPushButton* botao : {Panel1->Botao("BtnOk", actOk), Panel1->Botao("BtnCancel", actCancelar)}) {
        // Enter is the dialog's command, whichever button has the focus.
        botao->setAutoDefault(false);
        botao->setDefault(false);
    }
}

void TlstAuxiliar::DefineComandos() {
    actOk = NovoComando(this, "actOk",
                        {QStringLiteral("Ok e Sair"), QStringLiteral("Ok e Sair"), 7, TeclasEnter}, [this] {
                            // Enter in the grid runs the search typed at once, then chooses its row.
                            if (DBGrid1->hasFocus() && edtConsulta->text() != UltimaConsulta)
                                Timer1Timer();
                            accept();
                        });
    actCancelar = NovoComando(
        this, "actCancelar",
        {QStringLiteral("Cancelar"), QStringLiteral("Cancelar e Sair"), 8, {QKeySequence(Qt::Key_Escape)}},
        [this] { reject(); });
    // Sideways by a column, the row staying, while the grid has the focus.
    const auto coluna = [this](const char* nome, const QString& texto, Qt::Key tecla, int passo) {
        TeclasSoEm(NovoComando(this, nome, {texto, {}, -1, {QKeySequence(tecla)}},
                               [this, passo] { DBGrid1->ScrollColumns(passo); }),
                   DBGrid1);
    };
    coluna("actColunaAnterior", QStringLiteral("Coluna anterior"), Qt::Key_Left, -1);
    coluna("actColunaSeguinte", QStringLiteral("Coluna seguinte"), Qt::Key_Right, 1);
}

void TlstAuxiliar::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (evento->spontaneous())
        return;
    DBGrid1->setFocus();
    // The window system's frame is known once shown: the whole window stays on the screen.
    if (const QScreen* tela = screen()) {
        const QRect area = tela->availableGeometry();
        const QSize moldura = frameGeometry().size() - size();
        const QSize cabe(std::min(width(), area.width() - moldura.width()),
                         std::min(height(), area.height() - moldura.height()));
        if (cabe != size())
            resize(cabe.expandedTo(minimumSizeHint()));
        const QSize total = frameGeometry().size();
        const QPoint canto(
            std::clamp(x(), area.left(), std::max(area.left(), area.right() + 1 - total.width())),
            std::clamp(y(), area.top(), std::max(area.top(), area.bottom() + 1 - total.height())));
        if (canto != pos())
            move(canto);
    }
}

void TlstAuxiliar::keyPressEvent(QKeyEvent* evento) {
    QWidget::keyPressEvent(evento);
}

QString TlstAuxiliar::ChaveTitulo() const {
    QString titulo = windowTitle();
    titulo.replace(QLatin1Char(' '), QLatin1Char('_'));
    return RemoveAcentos(titulo);
}

void TlstAuxiliar::CarregarConsulta() {
    if (!consulta_.Guardada) {
        Consultar();
        return;
    }
    const QString chave = IdOperadorLogado + QLatin1Char('_') + ChaveTitulo();
    const QVariant guardada = GetConfig(Grupo, chave, false, *zrqAuxiliar->Connection());
    if (guardada.toString() != QLatin1String("True")) {
        Consultar();
        return;
    }
    edtConsulta->setText(consulta_.Texto);
    zrqAuxiliar->SetSortedFields(consulta_.CampoOrdem);
    zrqAuxiliar->SetSortType(consulta_.TipoOrdem);
    Consultar();
    if (zrqAuxiliar->BookmarkValid(consulta_.Marcador))
        zrqAuxiliar->GotoBookmark(consulta_.Marcador);
}

void TlstAuxiliar::Consultar() {
    UltimaConsulta = edtConsulta->text();
    // Words typed in order with anything between them; the text is escaped for the string
    // literal the pattern goes into, so no quote or backslash can end it.
    const QString texto = zrqAuxiliar->Connection()->EscapeString(UltimaConsulta.trimmed());
    QString inicio = texto;
    inicio.replace(QLatin1Char(' '), QLatin1Char('%'));
    const QString padrao = QLatin1Char('%') + inicio + QLatin1Char('%');
    QStringList linhas = SQLModelo;
    // The columns searched: those compared with the pattern.
    static const QRegularExpression pesquisada(QStringLiteral("([\\w.`]+)\\s+LIKE\\s+(['\"])%%\\2"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList colunas;
    for (QString& linha : linhas) {
        for (auto m = pesquisada.globalMatch(linha); m.hasNext();)
            colunas << m.next().captured(1);
        linha.replace(QLatin1String("%%"), padrao);
    }
    if (!texto.isEmpty() && !colunas.isEmpty())
        OrdenaPelaSemelhanca(linhas, colunas, texto, inicio);
    zrqAuxiliar->SQL() = linhas;
    zrqAuxiliar->Open();
}

void TlstAuxiliar::AjustaTamanho() {
    ensurePolished();
    QWidget* tela = parentWidget() ? parentWidget()->window() : this;
    const QRect area =
        (tela->screen() ? tela->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const QHeaderView* titulos = DBGrid1->horizontalHeader();
    const QHeaderView* linhas = DBGrid1->verticalHeader();
    const int quadro = 2 * DBGrid1->frameWidth();
    const int rolagem = DBGrid1->verticalScrollBar()->sizeHint().width();
    const int largura = quadro + (linhas->isVisibleTo(DBGrid1) ? linhas->sizeHint().width() : 0) +
                        titulos->length() + rolagem;
    // A few rows at least, so that a search that finds one still leaves room to type another; the
    // rows of a long list still arriving count as held so far (the screen takes fewer anyway).
    const int n = std::max(5, zrqAuxiliar->Active() ? zrqAuxiliar->RecordCount() : 0);
    const int grade = quadro + titulos->sizeHint().height() + n * linhas->defaultSectionSize() +
                      DBGrid1->horizontalScrollBar()->sizeHint().height();
    const int resto = edtConsulta->sizeHint().height() + Panel1->sizeHint().height() +
                      (DBMemo->isVisibleTo(this) ? DBMemo->maximumHeight() : 0);
    // The frame the window system adds around it stays inside the screen too.
    const QSize moldura = frameGeometry().size() - geometry().size();
    const QSize tamanho(std::clamp(std::max(largura, Panel1->sizeHint().width()), minimumSizeHint().width(),
                                   std::max(minimumSizeHint().width(), area.width() - moldura.width())),
                        std::clamp(grade + resto, minimumSizeHint().height(),
                                   std::max(minimumSizeHint().height(), area.height() - moldura.height())));
    resize(tamanho);
}

void TlstAuxiliar::OcultarCampos() {
    for (const QString& nome : std::as_const(ocultos_))
        if (TField* campo = zrqAuxiliar->FindField(nome))
            campo->SetVisible(false);
}

void TlstAuxiliar::DBGrid1KeyPress(QChar Key) {
    Timer1->stop();
    QString texto = edtConsulta->text();
    if (Key == QChar(8))
        texto.chop(1);
    else
        texto.append(Key);
    edtConsulta->setText(texto);
    Timer1->start();
}

void TlstAuxiliar::Timer1Timer() {
    // Stopped whatever the search does, so a failing search does not fire again and again.
    Timer1->stop();
    Consultar();
}

void TlstAuxiliar::DBGrid1TitleClick(TField* Column) {
    if (!Column || !DBGrid1->hasFocus())
        return;
    const QString coluna = QLatin1Char('\'') + Column->FieldName() + QLatin1Char('\'');
    if (zrqAuxiliar->SortedFields() != coluna)
        zrqAuxiliar->SetSortedFields(coluna);
    zrqAuxiliar->SetSortType(zrqAuxiliar->SortType() == stAscending ? stDescending : stAscending);
}

void TlstAuxiliar::cbConsultaClick() {
    SetConfig(Grupo, IdOperadorLogado + QLatin1Char('_') + ChaveTitulo(), cbConsulta->isChecked(), true,
              *zrqAuxiliar->Connection());
}

void TlstAuxiliar::done(int resultado) {
    // The search typed is still to run: neither the row chosen nor the one kept would be its.
    if (Timer1->isActive())
        return;
    if (resultado == Accepted && zrqAuxiliar->RecordCount() == 0)
        return;
    if (cbConsulta->isChecked())
        consulta_ = {true, UltimaConsulta, zrqAuxiliar->SortedFields(), zrqAuxiliar->SortType(),
                     zrqAuxiliar->Active() ? zrqAuxiliar->GetBookmark() : TBookmark{}};
    else
        consulta_ = {};
    QDialog::done(resultado);
}
