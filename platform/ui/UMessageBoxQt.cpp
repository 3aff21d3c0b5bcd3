/*
 * Shows modal boxes over the active window, turning Windows-style flags into Qt settings and the
 * click into a result code, and passes status captions to a label.
 */
#include "platform/ui/UMessageBoxQt.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

QString TextoParaCaixa(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Pairs went first: in the other order "\r\n" would become two line breaks.
    t.replace(QChar(13), QChar(10));
    return t;
}

int TQtMessageBoxService::MessageBox(const QString& text, const QString& caption, int flags) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(TextoParaCaixa(text));
    // Each hex digit of the flags is a separate choice: 0x124 splits into 4 for buttons, 0x20 for
    // icon, 0x100 for default button.
    switch (flags & 0xF0) {
    case mb::MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case mb::MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case mb::MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case mb::MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        box.setIcon(QMessageBox::NoIcon);
    }
    const bool second = (flags & 0xF00) == mb::MB_DEFBUTTON2;
    if ((flags & 0x0F) == mb::MB_YESNO) {
        QPushButton* yes = box.addButton(QObject::tr("&Sim"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QObject::tr("&Não"), QMessageBox::NoRole);
        box.setDefaultButton(second ? no : yes);
        // Escape or closing the box counts as No.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? mb::IDYES : mb::IDNO;
    }
    // Other button sets get a lone OK, and IDOK comes back however the box is closed.
    box.addButton(QMessageBox::Ok);
    box.exec();
    return mb::IDOK;
}

void TQtMessageBoxService::ShowMessage(const QString& text) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(TextoParaCaixa(text));
    box.exec();
}

void TLabelStatus::SetCaption(const QString& texto) {
    // With a null label the caption is dropped.
    if (label_)
        label_->setText(texto);
}
