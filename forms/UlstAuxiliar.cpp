#include "forms/UlstAuxiliar.h"

#include "data/UDM1.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "forms/UBarraBotoes.h"
#include "platform/db/ZConnection.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UForm.h"
#include "platform/ui/UImageList.h"
#include "util/UErro.h"
#include "util/UString.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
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
    if (chamador)
        dialogo.move(chamador->window()->geometry().center() - dialogo.rect().center());
    dialogo.CarregarConsulta();
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    escolhida(*dialogo.zrqAuxiliar);
    return true;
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
    setWindowState(Qt::WindowMaximized);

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

    // "Armazenar Consulta" at the bar's left end, the buttons at its right.
    Panel1 = new TBarraBotoes(this);
    cbConsulta = new QCheckBox(QStringLiteral("Armazenar Consulta"));
    cbConsulta->setObjectName(QStringLiteral("cbConsulta"));
    Panel1->AdicionaEsquerda(cbConsulta);
    BtnOk = Panel1->Botao("BtnOk", QStringLiteral("Ok e Sair"), QStringLiteral("Ok e Sair"), 7);
    BtnCancel = Panel1->Botao("BtnCancel", QStringLiteral("Cancelar"), QStringLiteral("Cancelar e Sair"), 8);
    for (QPushButton* botao : {BtnOk, BtnCancel}) {
        // Enter is the dialog's action below, whichever button has the focus.
        botao->setAutoDefault(false);
        botao->setDefault(false);
    }
    BtnOk->setIcon(ImageList().Picture(7));
    BtnCancel->setIcon(ImageList().Picture(8));

    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->setSpacing(0);
    janela->addWidget(DBGrid1, 1);
    janela->addWidget(DBMemo);
    janela->addWidget(edtConsulta);
    janela->addWidget(Panel1);

    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbConsulta, &QCheckBox::clicked, this,
            [this] { ExecutaProtegido([this] { cbConsultaClick(); }); });
    connect(DBGrid1, &TDBGrid::dblClick, this, [this] { BtnOk->click(); });
    connect(DBGrid1, &TDBGrid::titleClick, this,
            [this](TField* campo) { ExecutaProtegido([this, campo] { DBGrid1TitleClick(campo); }); });
    DefineTeclas();
}

TlstAuxiliar::~TlstAuxiliar() = default;

void TlstAuxiliar::DefineTeclas() {
    auto* teclas = new TTeclas(this, ForaDe<TDBMemo>());
    teclas->Adiciona(TeclasEnter, [this] {
        // Enter in the grid runs the search typed at once, then chooses its row.
        if (DBGrid1->hasFocus() && edtConsulta->text() != UltimaConsulta)
            Timer1Timer();
        BtnOk->click();
    });
    teclas->Adiciona({QKeySequence(Qt::Key_Escape)}, BtnCancel);
    // Sideways by a column; the row stays.
    teclas->Adiciona(
        {QKeySequence(Qt::Key_Left)}, [this] { DBGrid1->ScrollColumns(-1); }, Em<TDBGridEx>());
    teclas->Adiciona(
        {QKeySequence(Qt::Key_Right)}, [this] { DBGrid1->ScrollColumns(1); }, Em<TDBGridEx>());
}

void TlstAuxiliar::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (!evento->spontaneous())
        DBGrid1->setFocus();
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
    QString padrao = zrqAuxiliar->Connection()->EscapeString(UltimaConsulta.trimmed());
    padrao.replace(QLatin1Char(' '), QLatin1Char('%'));
    padrao = QLatin1Char('%') + padrao + QLatin1Char('%');
    QStringList linhas = SQLModelo;
    for (QString& linha : linhas)
        linha.replace(QLatin1String("%%"), padrao);
    zrqAuxiliar->SQL() = linhas;
    zrqAuxiliar->Open();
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
