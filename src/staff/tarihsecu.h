#pragma once

#include <QDate>
#include <QDialog>

#include <memory>

class QDateEdit;
class QLabel;
class QPushButton;

namespace Ui {
class Ttarihsec;
}

/// The small "Tarih Seç" window that asks for the one or two dates of a customer report.
/// "Seç" closes it with 1; any other way of closing it gives 2.
class Ttarihsec : public QDialog {
    Q_OBJECT
public:
    explicit Ttarihsec(QWidget *AOwner = nullptr);
    ~Ttarihsec() override;

    /// The date parts of the two pickers.
    QDate Tarih1() const;
    QDate Tarih2() const;

    /// Escape and the title-bar button end with the cancel result, not QDialog's 0.
    void reject() override;

    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::Ttarihsec> ui;
};
