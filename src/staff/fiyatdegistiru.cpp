/*
 * Edits a balance line's unit price and discount rate, and shows the resulting net price and that
 * net with 20 % added. The constructor builds the form, wires the two buttons to the Ok and Cancel
 * results and fills the labels once. Ac then sets the starting values. After that, every key
 * released in either spin box runs Hesapla again. Fiyat and Iskonto read the typed text, so the
 * caller gets what the fields show.
 */
#include "fiyatdegistiru.h"

#include "NumberFormat.h"
#include "ui_fiyatdegistiru.h"
#include "utils.h"

#include <QDoubleSpinBox>
#include <QEvent>

namespace {

// cleanText drops the " TL" suffix, so the parse sees only the number, written as the field's
// locale writes it.
double readNumber(const QDoubleSpinBox *field)
{
    bool ok = false;
    const double value = field->locale().toDouble(field->cleanText().trimmed(), &ok);
    return ok ? value : 0.0;
}

} // namespace

Tfiyatdegistir::Tfiyatdegistir(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool), ui(std::make_unique<Ui::Tfiyatdegistir>())
{
    ui->setupUi(this);
    _fiyat = ui->_fiyat;
    _iskonto = ui->_iskonto;
    LBLNET = ui->LBLNET;
    LABELKDV = ui->LABELKDV;
    setSizeGripEnabled(true);

    // Shown as ",0.00 TL": grouped, two decimals, the currency after the number.
    _fiyat->setDecimals(2);
    _fiyat->setRange(0, 999999999.99);
    _fiyat->setGroupSeparatorShown(true);
    _fiyat->setSuffix(QStringLiteral(" TL"));
    _iskonto->setDecimals(2);
    _iskonto->setRange(0, 100);

    QFont text = font();
    text.setPixelSize(20);
    for (QWidget *value : std::initializer_list<QWidget *>{_fiyat, _iskonto, LBLNET, LABELKDV})
        value->setFont(text);
    QFont caption = text;
    caption.setBold(true);
    for (QLabel *label : {ui->Label1, ui->Label2, ui->Label3, ui->Label4}) {
        label->setFont(caption);
        label->setStyleSheet(QStringLiteral("color: rgb(67, 76, 88);"));
    }
    LBLNET->setAccessibleName(ui->Label3->text());
    LABELKDV->setAccessibleName(ui->Label4->text());
    _fiyat->setAccessibleName(ui->Label1->text());
    _iskonto->setAccessibleName(ui->Label2->text());

    // The spin boxes receive the keys and hand them to their inner edits.
    _fiyat->installEventFilter(this);
    _iskonto->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, [this] { done(vorpa::ModalResult::Ok); });
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(vorpa::ModalResult::Cancel); });
    // Filled once here so the labels are not empty before Ac sets real values.
    Hesapla();
}

Tfiyatdegistir::~Tfiyatdegistir() = default;

double Tfiyatdegistir::NetFiyat(double P, double r)
{
    // Example: P = 200, r = 15 gives 200 - 15 * 200 / 100 = 170. A rate of 0 or below returns P
    // unchanged.
    return r > 0 ? P - r * P / 100 : P;
}

void Tfiyatdegistir::Ac(double fiyat, double iskonto)
{
    _fiyat->setValue(fiyat);
    _iskonto->setValue(iskonto);
    Hesapla();
}

double Tfiyatdegistir::Fiyat() const
{
    return readNumber(_fiyat);
}

double Tfiyatdegistir::Iskonto() const
{
    // Clamped to 0..100, so for a price of 0 or more the net price never goes below 0.
    return qBound(0.0, readNumber(_iskonto), 100.0);
}

void Tfiyatdegistir::Hesapla()
{
    const QLocale locale;
    const double net = NetFiyat(Fiyat(), Iskonto());
    LBLNET->setText(vorpa::formatFloat(net, vorpa::TwoDigitAmountFormat, locale));
    // A flat 20 % tax: a net of 170 shows 204.
    LABELKDV->setText(vorpa::formatFloat(net * 1.2, vorpa::TwoDigitAmountFormat, locale));
}

bool Tfiyatdegistir::eventFilter(QObject *watched, QEvent *event)
{
    // On key release the keystroke has already changed the text, so Hesapla reads the new value.
    // The event is then passed on, not consumed.
    if (event->type() == QEvent::KeyRelease)
        Hesapla();
    return QDialog::eventFilter(watched, event);
}
