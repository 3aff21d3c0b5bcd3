#pragma once

#include "platform/ui/UForm.h"

#include <QFont>
#include <QIcon>
#include <QList>
#include <QPointer>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class TAction;
class TAreaPrincipal;
class TMainMenuEx;

// The font of the main window and the login: Tahoma at 13 pixels, or the system's size when the
// person asked the system for larger text.
QFont FonteDasJanelas();

// The program's icon, the one the desktop shows for it (packaging/vantoro.svg), drawn at the
// sizes title bars and task bars ask for.
QIcon IconeVantoro();

// The program's main window: the MDI parent of every register, record and login window. It
// builds its menu from its actions when created, shows the program version and the optional
// background picture when shown, opens the login, and asks before the program is closed
// through the window.
class TfrmPrincipal : public TForm {
    Q_OBJECT
public:
    explicit TfrmPrincipal(QWidget* owner = nullptr);
    ~TfrmPrincipal() override;

    TMainMenuEx* MainMenu() const { return MainMenu_; }
    QMdiArea* AreaMDI() const override;

    // The 24 x 24 pictures shared by the actions and the menu, by image index.
    const QList<QIcon>& ImageListCaregory() const { return ImageListCaregory_; }
    // The background picture; null unless FormShow found the file.
    QPixmap Image1() const;

    TAction* actCADAGruposAcesso = nullptr;
    TAction* actCADAOperadores = nullptr;
    TAction* actCADALoginLogout = nullptr;
    TAction* actCADASair = nullptr;
    TAction* actCADAPessoas = nullptr;
    TAction* actCADAModulos = nullptr;
    TAction* actCADAConfiguracoes = nullptr;

    void actCADAGruposAcessoExecute();
    void actCADAOperadoresExecute();
    void actCADALoginLogoutExecute();
    void actCADASairExecute();
    void actCADAPessoasExecute();
    void actCADAModulosExecute();

    // The login window's class, which "Login / Logout" and the first show open: TfrmLogin unless
    // a test registers another; with an empty class no login window opens.
    static void SetClasseLogin(const TFormClass& classe);
    // The file whose "FileVersion" the caption shows: the running program unless a test names
    // another; an empty text restores the running program.
    static void SetArquivoPrograma(const QString& arquivo);

    // What "Ajuda" > "Sobre o Vantoro" shows: the program's version and build, the Qt and client
    // library versions, and the server's version and whether the session is encrypted.
    QString TextoSobre() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormCloseQuery(bool& CanClose) override;

private:
    TAction* NovaAcao(const char* nome, const QString& categoria, const QString& caption, int imagem,
                      void (TfrmPrincipal::*handler)());
    void MesclaMenu(QMdiSubWindow* ativa);
    // "Janelas": the open windows (the active one checked), then next and previous.
    void MontaJanelas();
    void MostraSobre();
    // Closes every child but the login, record windows first, each through its own close
    // (which may ask about unsaved changes). False when one refused, the others left open.
    bool FechaJanelas();

    // The status bar's word on the connection to the server: encrypted, or not.
    void MostraConexao();

    QLabel* lblConexao_ = nullptr;
    TMainMenuEx* MainMenu_ = nullptr;
    TAreaPrincipal* area_ = nullptr;
    QMenu* janelas_ = nullptr;
    QMenu* ajuda_ = nullptr;
    QObject* ActionList_ = nullptr;
    QList<QIcon> ImageListCaregory_;
    QList<QPointer<QAction>> mesclados_;
};

// The main window, once created; nullptr before and after.
extern TfrmPrincipal* frmPrincipal;
