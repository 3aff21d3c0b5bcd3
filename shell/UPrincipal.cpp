#include "shell/UPrincipal.h"

#include "data/UDM1.h"
#include "forms/UfchBase.h"
#include "platform/db/ZConnection.h"
#include "platform/ui/UAction.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "platform/ui/UMenuPrincipal.h"
#include "registers/UlstGrupos.h"
#include "registers/UlstModulos.h"
#include "registers/UlstOperadores.h"
#include "registers/UlstPessoas.h"
#include "shell/MainMenuEx.h"
#include "shell/UfrmAbertura.h"
#include "shell/UfrmLogin.h"
#include "util/UArquivo.h"
#include "util/UMensagens.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <mysql.h>

TfrmPrincipal* frmPrincipal = nullptr;

namespace {

// Built on first use: a form class reads its name from Qt's meta-object, which static
// initialisation in another file may not have reached yet.
TFormClass& ClasseLogin() {
    static TFormClass classe = ClasseDe<TfrmLogin>();
    return classe;
}

QString& ArquivoPrograma() {
    static QString arquivo;
    return arquivo;
}

} // namespace

// The MDI client area, which also paints the background picture (centred) and the fixed
// picture in the bottom-right corner behind the children.
class TAreaPrincipal : public QMdiArea {
public:
    explicit TAreaPrincipal(QWidget* parent) : QMdiArea(parent), Image2(LogoVantoro(QSize(102, 76))) {}

    QPixmap Image1;
    QPixmap Image2;

protected:
    void paintEvent(QPaintEvent* evento) override {
        QMdiArea::paintEvent(evento);
        QPainter p(viewport());
        const QRect r = viewport()->rect();
        if (!Image1.isNull())
            p.drawPixmap(r.center() - Image1.rect().center(), Image1);
        p.drawPixmap(r.bottomRight() - QPoint(Image2.width() - 1, Image2.height() - 1), Image2);
    }
};

namespace {

// The pictures of the actions, drawn rather than shipped: two people (access group), one
// person (operators), a key (login), an exit arrow (leave), an address card (people).
QIcon Desenho(const std::function<void(QPainter&)>& desenha) {
    QPixmap pix(24, 24);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    desenha(p);
    return QIcon(pix);
}

void Pessoa(QPainter& p, QPointF centro, double escala, const QColor& cor) {
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawEllipse(centro + QPointF(0, -5 * escala), 3.5 * escala, 3.5 * escala);
    QPainterPath corpo;
    corpo.addRoundedRect(QRectF(centro.x() - 6 * escala, centro.y(), 12 * escala, 8 * escala), 4 * escala,
                         4 * escala);
    p.drawPath(corpo);
}

QList<QIcon> ImagensDasAcoes() {
    const QColor azul(0x1f, 0x5f, 0xb0), verde(0x2e, 0x8b, 0x57), ouro(0xc8, 0x96, 0x1e),
        vermelho(0xb0, 0x30, 0x30);
    return {
        Desenho([&](QPainter& p) {
            Pessoa(p, {8, 12}, 1.0, verde);
            Pessoa(p, {16, 13}, 1.0, azul);
        }),
        Desenho([&](QPainter& p) {
            Pessoa(p, {12, 12}, 1.3, azul);
        }),
        Desenho([&](QPainter& p) {
            p.setPen(QPen(ouro, 2.5, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(7, 12), 4, 4);
            p.drawLine(QPointF(11, 12), QPointF(21, 12));
            p.drawLine(QPointF(18, 12), QPointF(18, 16));
            p.drawLine(QPointF(21, 12), QPointF(21, 15));
        }),
        Desenho([&](QPainter& p) {
            p.setPen(QPen(Qt::darkGray, 2));
            p.setBrush(QColor(0xe8, 0xe0, 0xd0));
            p.drawRect(QRectF(3, 3, 10, 18));
            p.setPen(QPen(vermelho, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(9, 12), QPointF(21, 12));
            p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
        }),
        Desenho([&](QPainter& p) {
            p.setPen(QPen(azul, 1.5));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
            Pessoa(p, {8, 12}, 0.75, azul);
            p.setPen(QPen(Qt::darkGray, 1.5));
            p.drawLine(QPointF(13, 10), QPointF(19, 10));
            p.drawLine(QPointF(13, 14), QPointF(19, 14));
        }),
    };
}

} // namespace

QFont FonteDasJanelas() {
    // 13 pixels are 9.75 points on the 96 dots per inch the windows were drawn for.
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSizeF(std::max(9.75, QApplication::font().pointSizeF()));
    return fonte;
}

QIcon IconeVantoro() {
    QIcon icone;
    for (const int lado : {16, 24, 32, 48, 64}) {
        QPixmap pix(lado, lado);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        // Drawn on the picture's own 64 x 64 grid: a list with a check mark.
        p.scale(lado / 64.0, lado / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x4e, 0x79));
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 10, 10);
        p.setBrush(QColor(0x9c, 0xc3, 0xe6));
        p.drawRoundedRect(QRectF(14, 14, 36, 6), 2, 2);
        p.drawRoundedRect(QRectF(14, 26, 36, 6), 2, 2);
        p.drawRoundedRect(QRectF(14, 38, 22, 6), 2, 2);
        p.setPen(QPen(QColor(0xf2, 0xc1, 0x4e), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(40, 36), QPointF(46, 50), QPointF(54, 30)}));
        p.end();
        icone.addPixmap(pix);
    }
    return icone;
}

TfrmPrincipal::TfrmPrincipal(QWidget* owner) : TForm(owner) {
    // The program's own icon on every window that has none of its own (the MDI children's title
    // bars would otherwise show the toolkit's).
    QApplication::setWindowIcon(IconeVantoro());
    setObjectName(QStringLiteral("frmPrincipal"));
    SetFormStyle(TFormStyle::fsMDIForm);
    setWindowTitle(QStringLiteral("Vantoro"));
    setFont(FonteDasJanelas());

    MainMenu_ = new TMainMenuEx(this);
    area_ = new TAreaPrincipal(this);
    area_->setObjectName(QStringLiteral("ClientMDI"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0); // the status bar right below the client area, as in a main window
    layout->setMenuBar(MainMenu_);
    layout->addWidget(area_);
    auto* barra = new QStatusBar(this);
    barra->setObjectName(QStringLiteral("StatusBar"));
    barra->setSizeGripEnabled(false);
    lblConexao_ = new QLabel(barra);
    lblConexao_->setObjectName(QStringLiteral("lblConexao"));
    barra->addWidget(lblConexao_);
    layout->addWidget(barra);
    if (DM1) {
        connect(DM1->ZConnection, &TZConnection::connected, this, &TfrmPrincipal::MostraConexao);
        MostraConexao();
    }
    SetMenu(MainMenu_);
    connect(area_, &QMdiArea::subWindowActivated, this, &TfrmPrincipal::MesclaMenu);

    ImageListCaregory_ = ImagensDasAcoes();
    ActionList_ = new QObject(this);
    ActionList_->setObjectName(QStringLiteral("ActionList"));
    const QString acesso = QStringLiteral("Acesso"), cadastro = QStringLiteral("Cadastro");
    actCADAGruposAcesso = NovaAcao("actCADAGruposAcesso", acesso, QStringLiteral("Grupo de Acesso"), 0,
                                   &TfrmPrincipal::actCADAGruposAcessoExecute);
    actCADAOperadores = NovaAcao("actCADAOperadores", acesso, QStringLiteral("Operadores"), 1,
                                 &TfrmPrincipal::actCADAOperadoresExecute);
    actCADALoginLogout = NovaAcao("actCADALoginLogout", acesso, QStringLiteral("Login / Logout"), 2,
                                  &TfrmPrincipal::actCADALoginLogoutExecute);
    actCADASair =
        NovaAcao("actCADASair", acesso, QStringLiteral("Sair"), 3, &TfrmPrincipal::actCADASairExecute);
    actCADAPessoas = NovaAcao("actCADAPessoas", cadastro, QStringLiteral("Pessoas"), 4,
                              &TfrmPrincipal::actCADAPessoasExecute);
    actCADAModulos = NovaAcao("actCADAModulos", cadastro, QStringLiteral("Módulos"), -1,
                              &TfrmPrincipal::actCADAModulosExecute);
    // No execute handler on purpose: the standard update keeps "Configurações" disabled.
    actCADAConfiguracoes =
        NovaAcao("actCADAConfiguracoes", QString(), QStringLiteral("Configurações"), -1, nullptr);

    frmPrincipal = this;
    SetListagemMenuPrincipal([this] { return MainMenu()->ToString(); });
}

TfrmPrincipal::~TfrmPrincipal() {
    // Closing the children while QWidget tears this window down activates other children; the
    // menu merge must not run on a window whose own part is already destroyed.
    disconnect(area_, nullptr, this, nullptr);
    if (frmPrincipal == this) {
        frmPrincipal = nullptr;
        SetListagemMenuPrincipal({});
    }
}

TAction* TfrmPrincipal::NovaAcao(const char* nome, const QString& categoria, const QString& caption,
                                 int imagem, void (TfrmPrincipal::*handler)()) {
    auto* acao = new TAction(ActionList_);
    acao->setObjectName(QString::fromLatin1(nome));
    acao->Category = categoria;
    acao->setText(caption);
    acao->ImageIndex = imagem;
    if (imagem >= 0 && imagem < ImageListCaregory_.size())
        acao->setIcon(ImageListCaregory_[imagem]);
    if (handler)
        acao->OnExecute = [this, handler] { (this->*handler)(); };
    return acao;
}

QMdiArea* TfrmPrincipal::AreaMDI() const {
    return area_;
}

QPixmap TfrmPrincipal::Image1() const {
    return area_->Image1;
}

void TfrmPrincipal::SetClasseLogin(const TFormClass& classe) {
    ClasseLogin() = classe;
}

void TfrmPrincipal::SetArquivoPrograma(const QString& arquivo) {
    ArquivoPrograma() = arquivo;
}

void TfrmPrincipal::FormCreate() {
    MostraStatus(QStringLiteral("Criando: ") + windowTitle());
    TMenuItemEx* menu = MainMenu_->AddMenu(QStringLiteral("Acesso"), true);
    for (TAction* acao : {actCADAGruposAcesso, actCADAOperadores, actCADALoginLogout, actCADASair})
        menu->AddItem(menu, acao, true);
    menu = MainMenu_->AddMenu(QStringLiteral("Cadastro"), true);
    for (TAction* acao : {actCADAPessoas, actCADAModulos})
        menu->AddItem(menu, acao, true);
    menu = MainMenu_->AddMenu(QStringLiteral("Manutenção"), true);
    menu->AddItem(menu, actCADAConfiguracoes, true);
    actCADAConfiguracoes->Update();
    // The open windows, for anyone at any time: outside the menus whose items a group may use,
    // so every stored permission list keeps its length.
    janelas_ = new QMenu(QStringLiteral("&Janelas"), this);
    janelas_->setObjectName(QStringLiteral("mnuJanelas"));
    MainMenu_->addMenu(janelas_);
    connect(janelas_, &QMenu::aboutToShow, this, &TfrmPrincipal::MontaJanelas);
    // Help for anyone as well, always the last menu.
    ajuda_ = new QMenu(QStringLiteral("Aj&uda"), this);
    ajuda_->setObjectName(QStringLiteral("mnuAjuda"));
    connect(ajuda_->addAction(QStringLiteral("&Sobre o Vantoro")), &QAction::triggered, this,
            &TfrmPrincipal::MostraSobre);
    MainMenu_->addMenu(ajuda_);

    // The designed 757 x 524 is the client area's, between the menu bar, whose height is only
    // known once the menus are in it, and the status bar.
    resize(757, 524 + MainMenu_->sizeHint().height() + lblConexao_->parentWidget()->sizeHint().height());
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
}

void TfrmPrincipal::FormShow() {
    const QString programa =
        ArquivoPrograma().isEmpty() ? QCoreApplication::applicationFilePath() : ArquivoPrograma();
    setWindowTitle(windowTitle() + QLatin1Char(' ') + VersaoArquivo(programa));
    const QString fundo = PastaExecutavel() + QStringLiteral("Imagens/fundo.bmp");
    if (QFile::exists(fundo)) {
        area_->Image1 = QPixmap(fundo);
        area_->viewport()->update();
    }
    // Without MDI the start-up failed and the program is ending: no login, no box.
    if (MDI) {
        MDI->SetFormPai(this);
        actCADALoginLogoutExecute();
    }
}

namespace {

// This machine by name or loopback address: nothing travels on a network.
bool HostLocal(const QString& host) {
    const QString h = host.trimmed().toLower();
    return h.isEmpty() || h == QLatin1String("localhost") || h == QLatin1String("::1") ||
           h.startsWith(QLatin1String("127."));
}

} // namespace

void TfrmPrincipal::MostraConexao() {
    const TZConnection& conexao = *DM1->ZConnection;
    if (!conexao.Connected()) {
        lblConexao_->clear();
        return;
    }
    const QString versao = conexao.TlsVersion();
    QPalette cores = palette();
    if (!versao.isEmpty()) {
        lblConexao_->setText(QStringLiteral("Conexão protegida (%1)").arg(versao));
    } else if (HostLocal(conexao.HostName())) {
        lblConexao_->setText(QStringLiteral("Conexão local, sem criptografia"));
    } else {
        // The customers' documents and phones cross the network readable by anyone on the way.
        lblConexao_->setText(QStringLiteral("Atenção: a conexão com o servidor %1 não é criptografada")
                                 .arg(conexao.HostName()));
        cores.setColor(QPalette::WindowText, QColor(0x9c, 0x00, 0x06));
    }
    lblConexao_->setPalette(cores);
}

QString TfrmPrincipal::TextoSobre() const {
    const QString programa =
        ArquivoPrograma().isEmpty() ? QCoreApplication::applicationFilePath() : ArquivoPrograma();
    // Four numbers, the last the build.
    const QStringList numeros = VersaoArquivo(programa).split(QLatin1Char('.'));
    QString versao = QStringLiteral("Versão: %1").arg(numeros.mid(0, 3).join(QLatin1Char('.')));
    if (numeros.size() > 3)
        versao += QStringLiteral(" (compilação %1)").arg(numeros[3]);
    if (numeros.join(QString()).isEmpty())
        versao = QStringLiteral("Versão: não informada");
    QStringList linhas{
        QStringLiteral("Vantoro"), versao, QStringLiteral("Qt: %1").arg(QString::fromLatin1(qVersion())),
        QStringLiteral("Biblioteca cliente: %1").arg(QString::fromLatin1(mysql_get_client_info()))};
    TZConnection* conexao = DM1 ? DM1->ZConnection : nullptr;
    if (!conexao || !conexao->Connected()) {
        linhas << QStringLiteral("Servidor: não conectado");
    } else {
        linhas << QStringLiteral("Servidor: %1 (%2)")
                      .arg(QString::fromUtf8(mysql_get_server_info(conexao->Handle())), conexao->HostName());
        const QString tls = conexao->TlsVersion();
        linhas << (tls.isEmpty() ? QStringLiteral("Conexão: sem criptografia")
                                 : QStringLiteral("Conexão: criptografada (%1)").arg(tls));
    }
    return linhas.join(QLatin1Char('\n'));
}

void TfrmPrincipal::MostraSobre() {
    Mensagem(TextoSobre(), QStringLiteral("Sobre o Vantoro"), mb::MB_OK | mb::MB_ICONINFORMATION);
}

void TfrmPrincipal::FormCloseQuery(bool& CanClose) {
    // Ending already ("Sair", the login's "Fechar"): the windows were asked then.
    if (Terminated()) {
        CanClose = true;
        return;
    }
    CanClose =
        Mensagem(QStringLiteral("Deseja encerrar a aplicação?"), QApplication::applicationDisplayName(),
                 mb::MB_YESNO | mb::MB_ICONQUESTION) == mb::IDYES &&
        FechaJanelas();
}

bool TfrmPrincipal::FechaJanelas() {
    // Record windows first: a list closed before its record window would close the query the
    // record is being typed in.
    QList<QPointer<QMdiSubWindow>> fichas, outras;
    for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::ActivationHistoryOrder)) {
        if (!sub->isVisible() || !sub->widget() || sub->widget()->objectName() == ClasseLogin().ClassName)
            continue;
        (qobject_cast<TfchBase*>(sub->widget()) ? fichas : outras).prepend(sub);
    }
    for (const QPointer<QMdiSubWindow>& sub : fichas + outras) {
        if (!sub || !sub->isVisible() || sub->close())
            continue;
        auto* form = qobject_cast<TForm*>(sub->widget());
        if (!form || form->FechamentoRecusado())
            return false;
        // A window whose close only minimizes or hides it goes all the same.
        sub->hide();
        form->Release();
    }
    return true;
}

// The register lists arrive with their own work; until a list class exists its action opens
// nothing. Each handler then becomes MDI->CriarLst<TlstXxx>().
void TfrmPrincipal::actCADAGruposAcessoExecute() {
    if (MDI)
        MDI->CriarLst<TlstGrupos>();
}

void TfrmPrincipal::actCADAOperadoresExecute() {
    if (MDI)
        MDI->CriarLst<TlstOperadores>();
}

void TfrmPrincipal::actCADAPessoasExecute() {
    if (MDI)
        MDI->CriarLst<TlstPessoas>();
}

void TfrmPrincipal::actCADAModulosExecute() {
    if (MDI)
        MDI->CriarLst<TlstModulos>();
}

void TfrmPrincipal::actCADALoginLogoutExecute() {
    if (!MDI || ClasseLogin().IsEmpty())
        return;
    // The operator leaves with his windows: nothing he opened stays reachable, by Ctrl+Tab or
    // otherwise, for whoever logs in next or for nobody. A record window with unsaved changes
    // asks first, and its No keeps everything as it was.
    if (!FechaJanelas())
        return;
    MDI->CriarLst(ClasseLogin());
}

void TfrmPrincipal::actCADASairExecute() {
    // Leaving by the menu asks nothing, except about a record window's unsaved changes, whose No
    // keeps the program running.
    if (FechaJanelas())
        Terminate();
}

void TfrmPrincipal::MontaJanelas() {
    janelas_->clear();
    int n = 0;
    for (QMdiSubWindow* sub : area_->subWindowList()) {
        if (!sub->isVisible() || !sub->widget())
            continue;
        QAction* acao =
            janelas_->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->widget()->windowTitle()));
        acao->setCheckable(true);
        acao->setChecked(sub == area_->activeSubWindow());
        const QPointer<QMdiSubWindow> alvo(sub);
        connect(acao, &QAction::triggered, this, [this, alvo] {
            if (alvo)
                area_->setActiveSubWindow(alvo);
        });
    }
    janelas_->addSeparator();
    // The area's own keys do this; the menu shows them.
    connect(janelas_->addAction(QStringLiteral("Próxima janela\tCtrl+Tab")), &QAction::triggered, area_,
            &QMdiArea::activateNextSubWindow);
    connect(janelas_->addAction(QStringLiteral("Janela anterior\tCtrl+Shift+Tab")), &QAction::triggered,
            area_, &QMdiArea::activatePreviousSubWindow);
}

void TfrmPrincipal::MesclaMenu(QMdiSubWindow* ativa) {
    for (const QPointer<QAction>& acao : std::as_const(mesclados_))
        if (acao)
            MainMenu_->removeAction(acao);
    mesclados_.clear();
    auto* filho = ativa ? qobject_cast<TForm*>(ativa->widget()) : nullptr;
    if (!filho || !filho->Menu())
        return;
    for (QAction* acao : filho->Menu()->actions()) {
        // Before "Janelas", which stays the last menu.
        MainMenu_->insertAction(janelas_ ? janelas_->menuAction() : nullptr, acao);
        mesclados_.append(acao);
    }
}
