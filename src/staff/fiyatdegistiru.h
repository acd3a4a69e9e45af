#pragma once

#include <QDialog>
#include <QLocale>

#include <memory>

class QDoubleSpinBox;
class QLabel;

namespace Ui {
class Tfiyatdegistir;
}

/// The "Fiyat Değiştir" dialog: a new unit price and discount rate for a balance line, with the
/// net and VAT-inclusive prices recomputed as the user types. Results: 1 "Değiştir", 2 "Vazgeç".
class Tfiyatdegistir : public QDialog {
    Q_OBJECT
public:
    explicit Tfiyatdegistir(QWidget *AOwner = nullptr);
    ~Tfiyatdegistir() override;

    /// Net price of price P at rate r percent (P itself unless r is above 0).
    static double NetFiyat(double P, double r);

    /// The starting values; the two labels follow.
    void Ac(double fiyat, double iskonto);
    /// The field's text read as a number; a text that cannot be read counts as 0.
    double Fiyat() const;
    double Iskonto() const;
    /// Recomputes "Net Fiyat" and "KDV Dahil Fiyat" from the fields' texts.
    void Hesapla();

    QDoubleSpinBox *_fiyat = nullptr;
    QDoubleSpinBox *_iskonto = nullptr;
    QLabel *LBLNET = nullptr;
    QLabel *LABELKDV = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::Tfiyatdegistir> ui;
};
