#pragma once

#include <QDialog>

#include <memory>

class QLabel;
class QSpinBox;

namespace Ui {
class Tbakiyedegistir;
}

/// The "Bakiye Değiştir" dialog: shows one balance line and asks for its new balance, a whole
/// number from 1 to 1000. Results: 1 "Değiştir", 2 "Vazgeç".
class Tbakiyedegistir : public QDialog {
    Q_OBJECT
public:
    explicit Tbakiyedegistir(QWidget *AOwner = nullptr);
    ~Tbakiyedegistir() override;

    /// The whole number the box holds as typed (a "0" stays 0, a text that is not a number
    /// counts as 0), never an earlier valid value the user did not type.
    int YazilanBakiye() const;
    /// The new balance the dialog closed with: what the box held at "Değiştir" (or Enter). The
    /// server judges it.
    int YeniBakiye() const { return m_yeniBakiye; }
    /// Shows or hides "Elimizde:" with its value (hidden for the plain customer role).
    void ElimizdeGoster(bool visible);

    QLabel *barkod = nullptr;
    QLabel *adi = nullptr;
    QLabel *finishkod = nullptr;
    QLabel *marka = nullptr;
    QLabel *model = nullptr;
    QLabel *alinansiparis = nullptr;
    QLabel *teslimedilen = nullptr;
    QLabel *elimizde = nullptr;
    QLabel *eskibakiye = nullptr;
    QSpinBox *adet = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Degistir();

    std::unique_ptr<Ui::Tbakiyedegistir> ui;
    int m_yeniBakiye = 0;
};
