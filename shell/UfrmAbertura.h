#pragma once

#include <QWidget>

class QLabel;

// The splash window shown while the database is checked at start-up. Its bottom label is the
// status control, so provisioning progress is visible.
class TfrmAbertura : public QWidget {
    Q_OBJECT
public:
    explicit TfrmAbertura(QWidget* parent = nullptr);
    ~TfrmAbertura() override;

    QLabel* lblStatus() const { return lblStatus_; }

private:
    QLabel* lblStatus_ = nullptr;
};

// The vendor's logo, drawn rather than shipped as a picture file.
class QPixmap;
QPixmap LogoVantoro(const QSize& size);
