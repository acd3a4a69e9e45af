/*
 * Runs the add-to-basket dialog for one stock item. The caller fills the labels and fields, may
 * unlock the price and discounts through enableStaffEditing, and then shows the dialog. Each edit
 * of the quantity, and each key release in an amount field, reruns Hesapla. Hesapla builds a
 * StockLineInput from the fields and writes calculateStockLine's discount, VAT-inclusive unit
 * price and total back into them. The dialog ends with Onaylandi from the confirm button or Enter
 * in the quantity box, after the quantity is clamped. Otherwise reject, which also runs when the
 * window is closed, ends it with Vazgecildi.
 */
#include "stokayarintiU.h"

#include "AmountEdit.h"
#include "ImageControl.h"
#include "app/ClientOptions.h"
#include "asyncresimu.h"
#include "ui_stokayarintiU.h"
#include "utils.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace {

bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

Tstokayarinti::Tstokayarinti(QWidget *AOwner, int _stokno)
    : QDialog(AOwner), stokno(_stokno), ui(std::make_unique<Ui::Tstokayarinti>())
{
    // Registers the compiled-in resources that hold the placeholder picture loaded below.
    Q_INIT_RESOURCE(stokayarintiU);
    ui->setupUi(this);

    barkod = ui->barkod;
    adi = ui->adi;
    finishkod = ui->finishkod;
    marka = ui->marka;
    model = ui->model;
    Label2 = ui->Label2;
    indirimoran = ui->indirimoran;
    Image1 = ui->Image1;
    AsyncResim1 = ui->AsyncResim1;
    adet = ui->adet;
    birimfiyat = ui->birimfiyat;
    indtutar = ui->indtutar;
    kdvdahiltutar = ui->kdvdahiltutar;
    geneltutar = ui->geneltutar;
    edindirim1 = ui->edindirim1;
    edindirim2 = ui->edindirim2;
    edindirim3 = ui->edindirim3;
    edindirim4 = ui->edindirim4;
    GridPanel2 = ui->GridPanel2;
    ParcaliTus1 = ui->ParcaliTus1;
    ParcaliTus2 = ui->ParcaliTus2;

    // Captions in the slate colour, the quantity box on its light background, the amounts large.
    setStyleSheet(QStringLiteral("QLabel[caption=\"true\"] { color: rgb(67, 76, 88); }"
                                 "QSpinBox#adet { background-color: rgb(246, 249, 251); }"));
    QFont amountFont(QStringLiteral("Tahoma"));
    amountFont.setPixelSize(20);
    vorpa::SetFontDeep(ui->GridPanel1, amountFont);
    // The item's name in capitals with dots and breves (Ü, Ö, Ğ) needs a font big enough to
    // show them apart from the letters.
    QFont identity(QStringLiteral("Tahoma"));
    identity.setPixelSize(14);
    vorpa::SetFontDeep(ui->kimlikpanel, identity);
    vorpa::SetFontDeep(GridPanel2, amountFont);

    Image1->setCenter(true);
    Image1->setProportional(true);
    Image1->setPicture(QPixmap(QStringLiteral(":/dialogs/stokayarintiU.png")));

    // The dialog filters the key events of all eight amount fields and of the quantity box;
    // eventFilter decides what happens to them.
    for (vorpa::AmountEdit *field : amountFields())
        field->installEventFilter(this);
    adet->installEventFilter(this);

    // Follow the editor's text, not only accepted values: a typed 0 shows zero amounts.
    if (auto *quantityEditor = adet->findChild<QLineEdit *>())
        connect(quantityEditor, &QLineEdit::textChanged, this, [this] { Hesapla(); });
    // Both signals may fire for a single edit. Hesapla only reads the fields, so the second run
    // writes the same amounts again.
    connect(adet, &QSpinBox::valueChanged, this, [this] { Hesapla(); });
    connect(ParcaliTus1, &QPushButton::clicked, this, &Tstokayarinti::confirm);
    connect(ParcaliTus2, &QPushButton::clicked, this, &Tstokayarinti::reject);
}

Tstokayarinti::~Tstokayarinti() = default;

std::unique_ptr<Tstokayarinti> Tstokayarinti::Ac(QWidget *AOwner, int _stokno)
{
    return std::make_unique<Tstokayarinti>(AOwner, _stokno);
}

// Only the unit price and the four rates are unlocked. The computed fields keep the read-only
// state set in the form.
void Tstokayarinti::enableStaffEditing(bool showDiscountPanel)
{
    birimfiyat->setReadOnly(false);
    edindirim1->setReadOnly(false);
    edindirim2->setReadOnly(false);
    edindirim3->setReadOnly(false);
    edindirim4->setReadOnly(false);
    GridPanel2->setVisible(showDiscountPanel);
}

// Parses the spin box's raw text instead of value(), so a number that is typed but not yet
// accepted still counts. The result is then clamped into the box's range; for example, a typed 0
// with a minimum of 1 gives 1.
int Tstokayarinti::miktar() const
{
    const int quantity = vorpa::quantityFromText(adet->cleanText(), adet->locale());
    return std::clamp(quantity, adet->minimum(), adet->maximum());
}

double Tstokayarinti::fiyat() const
{
    return birimfiyat->value();
}

std::array<double, 4> Tstokayarinti::indirimler() const
{
    return {edindirim1->value(), edindirim2->value(), edindirim3->value(), edindirim4->value()};
}

vorpa::StockLineAmounts Tstokayarinti::tutarlar() const
{
    vorpa::StockLineInput input;
    input.unitPrice = birimfiyat->value();
    // The quantity is not clamped here, unlike in miktar. A typed 0 therefore gives zero amounts
    // while the box still shows 0.
    input.quantity = vorpa::quantityFromText(adet->cleanText(), adet->locale());
    input.rates = indirimler();
    input.vatRate = kdvoran;
    return vorpa::calculateStockLine(input, QLocale());
}

void Tstokayarinti::Hesapla()
{
    const vorpa::StockLineAmounts amounts = tutarlar();
    indtutar->setValue(amounts.discount);
    kdvdahiltutar->setValue(amounts.vatInclusiveUnitPrice);
    geneltutar->setValue(amounts.total);
}

void Tstokayarinti::reject()
{
    done(Vazgecildi);
}

void Tstokayarinti::confirm()
{
    // A quantity outside the box's range (0 typed, say) must never reach the basket.
    adet->setValue(miktar());
    done(Onaylandi);
}

void Tstokayarinti::focusQuantity()
{
    // selectAll makes the next digits typed replace the quantity instead of being appended to it.
    adet->setFocus(Qt::OtherFocusReason);
    adet->selectAll();
}

void Tstokayarinti::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Its 780 pixels are more than a 768 pixel laptop screen has; the picture gives way.
    if (!event->spontaneous())
        vorpa::FitOnScreen(this);
    const bool discountShown = vorpa::discountLineVisible(indirimler());
    indirimoran->setVisible(discountShown);
    indtutar->setVisible(discountShown);
    // Computes the amounts from what the caller put into the fields before the dialog appeared.
    Hesapla();
    // The web root the client was started with (--web-root, VORPA_WEB_ROOT or the compiled default).
    AsyncResim1->setUrl(vorpa::ServerEndpoint::current().webRoot + QStringLiteral("resimgoster.ashx?id=")
                        + QString::number(stokno));
    focusQuantity();
}

void Tstokayarinti::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Refocusing on every activation brings the cursor back to the quantity after the user
    // switches away and back.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        focusQuantity();
}

void Tstokayarinti::keyPressEvent(QKeyEvent *event)
{
    // Escape has no binding here: the dialog stays open.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::array<vorpa::AmountEdit *, 8> Tstokayarinti::amountFields() const
{
    return {birimfiyat, indtutar, kdvdahiltutar, geneltutar, edindirim1, edindirim2, edindirim3, edindirim4};
}

bool Tstokayarinti::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    const bool release = event->type() == QEvent::KeyRelease;
    // Only key presses and releases are handled here; every other event goes to the base filter
    // unchanged.
    if (!press && !release)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);

    if (watched == adet) {
        // Enter in the quantity box confirms on the key press, and the event is consumed so it
        // goes no further. Other keys pass through to the box.
        if (press && isEnterKey(key)) {
            confirm();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }

    const auto fields = amountFields();
    // A watched object that is neither the quantity box nor one of the amount fields is passed on
    // untouched.
    if (std::find(fields.begin(), fields.end(), watched) == fields.end())
        return QDialog::eventFilter(watched, event);

    // F4 in any amount field divides the unit price by 1.2 once per physical release, so holding
    // the key down does not repeat it; for example, 120 becomes 100. Both the press and the
    // release are consumed, so no field ever receives F4.
    if (key->key() == Qt::Key_F4) {
        if (release && !key->isAutoRepeat()) {
            birimfiyat->setValue(birimfiyat->value() / 1.2);
            Hesapla();
        }
        return true;
    }
    // Enter pressed in the unit price is stopped at the filter, but its release still reaches the
    // recalculation below.
    if (press && watched == birimfiyat && isEnterKey(key))
        return true;
    // Recalculating on the key release sees the field's text after the key has been applied.
    if (release)
        Hesapla();
    return QDialog::eventFilter(watched, event);
}
