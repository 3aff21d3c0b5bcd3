#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TDataSet;
class TDataSource;
class TDBGridEx;
class TZReadOnlyQuery;
struct TChaveHistorico;

// The history of one record (data/UHistorico.h): every column an insert, change or delete wrote,
// newest first, in a read-only grid of date and time, operation, operator, column (by the label
// the register gives it), old and new value; a password column reads "(não exibido)". A modeless
// window over the list it was opened from, read once when it opens, on DM1's connection; closing
// it frees it.
class TfrmHistorico : public QDialog {
    Q_OBJECT
public:
    // `registros` is the list's query, for the labels of its columns; `chave` names the record.
    TfrmHistorico(QWidget* owner, const TDataSet& registros, const TChaveHistorico& chave);

    TZReadOnlyQuery* zqHistorico = nullptr;
    TDataSource* dsHistorico = nullptr;
    QLabel* LblRegistro = nullptr;
    TDBGridEx* DBGridEx = nullptr;
    QPushButton* BtnFechar = nullptr;
};

// "Histórico" of a list: opens the window of the query's current record; tells the user when
// there is no saved record there, or when the query keeps no history.
void MostraHistorico(QWidget* lista, TDataSet* registros);
