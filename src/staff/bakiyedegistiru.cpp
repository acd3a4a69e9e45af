#include "bakiyedegistiru.h"

#include "ui_bakiyedegistiru.h"
#include "utils.h"

#include <QKeyEvent>
#include <QLocale>

Tbakiyedegistir::Tbakiyedegistir(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool), ui(std::make_unique<Ui::Tbakiyedegistir>())
{
    ui->setupUi(this);
    barkod = ui->barkod;
    adi = ui->adi;
    finishkod = ui->finishkod;
    marka = ui->marka;
    model = ui->model;
    alinansiparis = ui->alinansiparis;
    teslimedilen = ui->teslimedilen;
    elimizde = ui->elimizde;
    eskibakiye = ui->eskibakiye;
    adet = ui->adet;

    // The value labels are read out under their captions.
    const std::pair<QLabel *, QLabel *> pairs[] = {
        {ui->Label1, barkod},       {ui->Label2, adi},           {ui->Label3, finishkod},
        {ui->Label4, marka},        {ui->Label5, model},         {ui->Label6, alinansiparis},
        {ui->Label7, teslimedilen}, {ui->Label8, elimizde},      {ui->Label9, eskibakiye}};
    for (const auto &[caption, value] : pairs) {
        value->setAccessibleName(caption->text());
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    adet->setAccessibleName(ui->Label10->text());

    QFont big = adet->font();
    big.setPixelSize(20);
    adet->setFont(big);
    adet->setStyleSheet(QStringLiteral("QSpinBox { background-color: rgb(246, 249, 251); }"));
    adet->installEventFilter(this);

    // A click must not take the focus from the box: leaving it would put its last valid value
    // back in place of what was typed (a "0" would go out as 1). Tab still reaches the buttons.
    ui->Button1->setFocusPolicy(Qt::TabFocus);
    ui->Button2->setFocusPolicy(Qt::TabFocus);
    connect(ui->Button1, &QPushButton::clicked, this, &Tbakiyedegistir::Degistir);
    connect(ui->Button2, &QPushButton::clicked, this, [this] { done(vorpa::ModalResult::Cancel); });
    adet->setFocus();
}

Tbakiyedegistir::~Tbakiyedegistir() = default;

void Tbakiyedegistir::Degistir()
{
    // Read now: once the dialog closes, the box loses the focus and puts its last valid value
    // back in place of what was typed.
    m_yeniBakiye = YazilanBakiye();
    done(vorpa::ModalResult::Ok);
}

int Tbakiyedegistir::YazilanBakiye() const
{
    bool ok = false;
    const int value = adet->locale().toInt(adet->cleanText().trimmed(), &ok);
    return ok ? value : 0;
}

void Tbakiyedegistir::ElimizdeGoster(bool visible)
{
    ui->Label8->setVisible(visible);
    elimizde->setVisible(visible);
}

bool Tbakiyedegistir::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is the box's own: it never reaches the dialog's buttons.
            if (YazilanBakiye() > 0)
                Degistir();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
