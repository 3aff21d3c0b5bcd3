#include "forms/UlstAuxiliar.h"

#include "data/UDM1.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "forms/UBarraBotoes.h"
#include "platform/db/ZConnection.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UImageList.h"
#include "util/UErro.h"
#include "util/UString.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

QPointer<TConsulta> ConsultaAtual;

namespace {

const QString Grupo = QStringLiteral("Concultas");

// The grid's keys go to the window's handlers before the grid's own.
class TFiltroTeclas : public QObject {
public:
    TFiltroTeclas(QObject* pai, std::function<bool(QKeyEvent*)> trata)
        : QObject(pai), trata_(std::move(trata)) {}
    bool eventFilter(QObject*, QEvent* evento) override {
        return evento->type() == QEvent::KeyPress && trata_(static_cast<QKeyEvent*>(evento));
    }

private:
    std::function<bool(QKeyEvent*)> trata_;
};

} // namespace

TConsulta::TConsulta(QObject* owner, const QString& nome) : QObject(owner) {
    setObjectName(nome);
}

TlstAuxiliar::TlstAuxiliar(QWidget* owner) : TForm(owner) {
    setObjectName(QStringLiteral("lstAuxiliar"));
    setWindowTitle(QStringLiteral("Lista Auxiliar"));
    SetWindowState(TWindowState::wsMaximized);
    SetKeyPreview(true);
    resize(698, 426);

    zrqAuxiliar = new TZReadOnlyQuery(this);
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
    DBGrid1->installEventFilter(
        new TFiltroTeclas(this, [this](QKeyEvent* tecla) { return TeclaNaGrade(tecla); }));

    DBMemo = new TDBMemo(this);
    DBMemo->setObjectName(QStringLiteral("DBMemo"));
    DBMemo->SetDataSource(dsrAuxiliar);
    DBMemo->setFixedHeight(89);
    DBMemo->hide();

    edtConsulta = new QLineEdit(this);
    edtConsulta->setObjectName(QStringLiteral("edtConsulta"));
    edtConsulta->setFixedHeight(24);
    edtConsulta->setEnabled(false);
    edtConsulta->setAccessibleName(QStringLiteral("Consulta"));

    constexpr int largura = 698;
    Panel1 = new TBarraBotoes(this, 45);
    cbConsulta = new QCheckBox(QStringLiteral("Armazenar Consulta"), Panel1);
    cbConsulta->setObjectName(QStringLiteral("cbConsulta"));
    cbConsulta->setGeometry(10, 15, 141, 15);
    cbConsulta->adjustSize();
    BtnOk = Panel1->Botao("BtnOk", QStringLiteral("Ok e Sair"), QStringLiteral("Ok e Sair"), 7,
                          {505, 8, 90, 29}, largura);
    BtnCancel = Panel1->Botao("BtnCancel", QStringLiteral("Cancelar"), QStringLiteral("Cancelar e Sair"), 8,
                              {598, 8, 90, 29}, largura);

    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->setSpacing(0);
    janela->addWidget(DBGrid1, 1);
    janela->addWidget(DBMemo);
    janela->addWidget(edtConsulta);
    janela->addWidget(Panel1);

    connect(BtnOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        SetModalResult(mrCancel);
        ExecutaProtegido([this] { BtnCancelClick(); });
    });
    connect(cbConsulta, &QCheckBox::clicked, this,
            [this] { ExecutaProtegido([this] { cbConsultaClick(); }); });
    connect(DBGrid1, &TDBGrid::dblClick, this, [this] { ExecutaProtegido([this] { DBGrid1DblClick(); }); });
    connect(DBGrid1, &TDBGrid::titleClick, this,
            [this](TField* campo) { ExecutaProtegido([this, campo] { DBGrid1TitleClick(campo); }); });
}

TlstAuxiliar::~TlstAuxiliar() {
    if (laco_)
        laco_->quit();
}

void TlstAuxiliar::FormCreate() {
    const TImageList& figuras = ImageList();
    const struct {
        const char* nome;
        int figura;
    } botoes[] = {{"BtnOk", 7}, {"BtnCancel", 8}, {"BtnLocalizar", 11}};
    for (const auto& b : botoes)
        if (auto* botao = findChild<QPushButton*>(QString::fromLatin1(b.nome)))
            botao->setIcon(figuras.Picture(b.figura));
}

int TlstAuxiliar::ShowModal() {
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    if (QWidget* dono = Owner())
        move(dono->window()->geometry().center() - rect().center());
    showMaximized();
    activateWindow();
    QEventLoop laco;
    const QScopedValueRollback<QEventLoop*> guarda(laco_, &laco);
    if (isVisible())
        laco.exec();
    return modalResult_;
}

void TlstAuxiliar::SetModalResult(int resultado) {
    modalResult_ = resultado;
    if (resultado != mrNone)
        QMetaObject::invokeMethod(this, &TlstAuxiliar::fechaModal, Qt::QueuedConnection);
}

void TlstAuxiliar::fechaModal() {
    if (modalResult_ != mrNone && isVisible())
        close();
}

void TlstAuxiliar::closeEvent(QCloseEvent* evento) {
    // Closed by the window's own frame: as Cancelar.
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    TForm::closeEvent(evento);
    if (!evento->isAccepted())
        modalResult_ = mrNone;
}

void TlstAuxiliar::hideEvent(QHideEvent* evento) {
    TForm::hideEvent(evento);
    if (laco_)
        laco_->quit();
}

void TlstAuxiliar::FormShow() {
    CarregarConsulta();
    DBGrid1->setFocus();
}

QString TlstAuxiliar::ChaveTitulo() const {
    QString titulo = windowTitle();
    titulo.replace(QLatin1Char(' '), QLatin1Char('_'));
    return RemoveAcentos(titulo);
}

void TlstAuxiliar::CarregarConsulta() {
    SQLModelo = zrqAuxiliar->SQL().Lines();
    const QString chave = IdOperadorLogado + QLatin1Char('_') + ChaveTitulo();
    QObject* dono = Owner();
    const QString nome = (dono ? dono->objectName() : QString()) + QLatin1Char('_') + ChaveTitulo();
    ConsultaAtual = dono ? dono->findChild<TConsulta*>(nome, Qt::FindDirectChildrenOnly) : nullptr;
    if (!ConsultaAtual) {
        ConsultaAtual = new TConsulta(dono, nome);
        Consultar();
        return;
    }
    const QVariant guardada = GetConfig(Grupo, chave, false, *zrqAuxiliar->Connection());
    if (guardada.toString() != QLatin1String("True")) {
        Consultar();
        return;
    }
    edtConsulta->setText(ConsultaAtual->Texto);
    zrqAuxiliar->SetSortedFields(ConsultaAtual->CampoOrdem);
    zrqAuxiliar->SetSortType(ConsultaAtual->TipoOrdem);
    Consultar();
    if (zrqAuxiliar->BookmarkValid(ConsultaAtual->Marcador))
        zrqAuxiliar->GotoBookmark(ConsultaAtual->Marcador);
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
    if (ConsultaAtual)
        ConsultaAtual->Texto = UltimaConsulta;
}

void TlstAuxiliar::OcultarCampos() {
    for (const QString& nome : std::as_const(CamposOcultos))
        if (TField* campo = zrqAuxiliar->FindField(nome))
            campo->SetVisible(false);
}

bool TlstAuxiliar::TeclaNaGrade(QKeyEvent* tecla) {
    int key = tecla->key();
    ExecutaProtegido([&] { DBGrid1KeyDown(key); });
    if (key == 0)
        return true;
    const QString texto = tecla->text();
    if (texto.size() == 1 && (texto[0].isPrint() || texto[0] == QChar(8)) && key != Qt::Key_Tab &&
        key != Qt::Key_Return && key != Qt::Key_Enter) {
        ExecutaProtegido([&] { DBGrid1KeyPress(texto[0]); });
        // The typed characters are the search; the grid's own search by first letter is not.
        return true;
    }
    return false;
}

void TlstAuxiliar::DBGrid1KeyPress(QChar Key) {
    if (Key == QChar(9) || Key == QChar(13))
        return;
    Timer1->stop();
    QString texto = edtConsulta->text();
    if (Key == QChar(8))
        texto.chop(1);
    else
        texto.append(Key);
    edtConsulta->setText(texto);
    Timer1->start();
}

void TlstAuxiliar::DBGrid1KeyDown(int& Key) {
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (edtConsulta->text() != UltimaConsulta)
            Timer1Timer();
        break;
    case Qt::Key_Left:
        Key = 0;
        DBGrid1->ScrollColumns(-1);
        break;
    case Qt::Key_Right:
        Key = 0;
        DBGrid1->ScrollColumns(1);
        break;
    default:
        break;
    }
}

void TlstAuxiliar::Timer1Timer() {
    // Stopped whatever the search does, so a failing search does not fire again and again.
    Timer1->stop();
    Consultar();
}

void TlstAuxiliar::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    if (qobject_cast<TDBMemo*>(QApplication::focusWidget()))
        return;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        ClickComponent(QStringLiteral("BtnOk"));
    else if (Key == Qt::Key_Escape)
        ClickComponent(QStringLiteral("BtnCancel"));
    else if (Key == Qt::Key_F3)
        ClickComponent(QStringLiteral("BtnLocalizar"));
}

void TlstAuxiliar::DBGrid1DblClick() {
    try {
        BtnOk->click();
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("TlstAuxiliar.DBGrid1DblClick"), e);
    }
}

void TlstAuxiliar::BtnCancelClick() {
    Close();
}

void TlstAuxiliar::DBGrid1TitleClick(TField* Column) {
    if (!Column || !DBGrid1->hasFocus())
        return;
    const QString coluna = QLatin1Char('\'') + Column->FieldName() + QLatin1Char('\'');
    if (zrqAuxiliar->SortedFields() != coluna)
        zrqAuxiliar->SetSortedFields(coluna);
    zrqAuxiliar->SetSortType(zrqAuxiliar->SortType() == stAscending ? stDescending : stAscending);
    if (ConsultaAtual) {
        ConsultaAtual->CampoOrdem = coluna;
        ConsultaAtual->TipoOrdem = zrqAuxiliar->SortType();
    }
}

void TlstAuxiliar::cbConsultaClick() {
    SetConfig(Grupo, IdOperadorLogado + QLatin1Char('_') + ChaveTitulo(), cbConsulta->isChecked(), true,
              *zrqAuxiliar->Connection());
}

void TlstAuxiliar::FormCloseQuery(bool& CanClose) {
    CanClose = !Timer1->isActive() && (modalResult_ == mrCancel || zrqAuxiliar->RecordCount() > 0);
}

void TlstAuxiliar::FormClose(TCloseAction& Action) {
    if (ConsultaAtual) {
        ConsultaAtual->Marcador = zrqAuxiliar->Active() ? zrqAuxiliar->GetBookmark() : TBookmark{};
        if (!cbConsulta->isChecked()) {
            delete ConsultaAtual;
            ConsultaAtual = nullptr;
        }
    }
    Action = TCloseAction::caHide;
}
