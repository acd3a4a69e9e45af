#include "ONAYSIPU.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "RadioGroup.h"
#include "ResultReader.h"
#include "baglantiu.h"
#include "proxim.h"
#include "ui_ONAYSIPU.h"
#include "utils.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Closes the main connection when the work on it is over, however it ends.
struct CloseAfterwards {
    vorpa::DSConnection &connection;
    ~CloseAfterwards() { connection.Close(); }
};

// Fills a radio group from a reader whose rows carry an identifier and a name, in that order.
void fill(vorpa::RadioGroup *group, vorpa::ResultReader *rows)
{
    group->clear();
    while (rows && rows->next())
        group->addItem(rows->stringValue(1), int(rows->intValue(0)));
}

QFont fixedPitch(int pixels)
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

void warn(const QString &text)
{
    ShowTurkishMessage(text, vorpa::MessageKind::Warning, vorpa::OkButton, vorpa::MessageButton::Ok);
}

} // namespace

TONAYSIP::TONAYSIP(QWidget *AOwner) : QDialog(AOwner, Qt::Tool), ui(std::make_unique<Ui::TONAYSIP>())
{
    ui->setupUi(this);
    teslimbox = ui->teslimbox;
    boxkargo = ui->boxkargo;
    kargocombo = ui->kargocombo;
    uyarikargo = ui->uyarikargo;
    aciklamagir = ui->aciklamagir;
    Label1 = ui->Label1;
    Label2 = ui->Label2;
    Label3 = ui->Label3;
    Button1 = ui->Button1;
    Button2 = ui->Button2;

    Label2->setFont(fixedPitch(16));
    Label3->setFont(fixedPitch(14));
    // A style sheet colour holds under every visual style, unlike the palette.
    Label3->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    QFont question = Label1->font();
    question.setPixelSize(20);
    question.setBold(true);
    Label1->setFont(question);
    QFont message = aciklamagir->font();
    message.setBold(true);
    aciklamagir->setFont(message);
    aciklamagir->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: rgb(246, 249, 251); }"));

    // The companies follow a change of the type, however it comes; the type already chosen
    // chosen again keeps the company.
    connect(boxkargo, &vorpa::RadioGroup::itemChanged, this, &TONAYSIP::KargoTuruSecildi);
    connect(kargocombo, &QComboBox::currentIndexChanged, this, &TONAYSIP::KargoFirmasiSecildi);
    connect(Button1, &QPushButton::clicked, this, &TONAYSIP::Onayla);
    connect(Button2, &QPushButton::clicked, this, [this] { done(Vazgecildi); });
}

TONAYSIP::~TONAYSIP() = default;

std::unique_ptr<TONAYSIP> TONAYSIP::Ac(QWidget *AOwner, vorpa::DSConnection &_c, const QString &mesaj,
                                       TSonucBilgisi &_sbilgi, const QString &_toplam)
{
    std::unique_ptr<TONAYSIP> dialog(new TONAYSIP(AOwner));
    dialog->sbilgi = &_sbilgi;
    dialog->bagc = &_c;
    dialog->Label3->setText(mesaj);
    dialog->toplam = _toplam;
    dialog->Label2->setText(Ozet(_sbilgi, _toplam));
    dialog->ListeleriYukle();
    return dialog;
}

QString TONAYSIP::Ozet(const TSonucBilgisi &bilgi, const QString &toplam)
{
    return QStringLiteral("Kullanıcı: ") + bilgi.ADI() + QStringLiteral("\r\n") + QStringLiteral("Cari     : ")
        + bilgi.CariAdi() + QStringLiteral("\r\n") + QStringLiteral("Tutar    : ") + toplam;
}

void TONAYSIP::ListeleriYukle()
{
    const std::unique_ptr<vorpa::DSConnection> copy = bagc->CloneConnection();
    if (!OpenConnectionWithRetry(*copy, 1))
        return;
    {
        TServerMethods1Client proxy(*copy);
        fill(teslimbox, proxy.TeslimVer());
    }
    teslimbox->setItemIndex(teslimbox->count() >= 2 ? 1 : teslimbox->count() - 1);
    {
        TServerMethods1Client proxy(*copy);
        fill(boxkargo, proxy.KargoVer());
    }
    copy->Close();
    orderTabs();
}

void TONAYSIP::orderTabs()
{
    QList<QWidget *> chain;
    for (vorpa::RadioGroup *group : {teslimbox, boxkargo})
        for (int i = 0; i < group->count(); ++i)
            chain << group->button(i);
    chain << kargocombo << aciklamagir << Button1 << Button2;
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TONAYSIP::KargoTuruSecildi()
{
    uyarikargo->clear();
    const int chosen = boxkargo->itemIndex();
    if (chosen >= 0) {
        // The previous type's companies must not stay choosable if this type's cannot be loaded.
        kargo = vorpa::DataSet();
        if (OpenConnectionWithRetry(*bagc, 1)) {
            CloseAfterwards closing{*bagc};
            try {
                TServerMethods1Client proxy(*bagc);
                kargo = proxy.KargolarVer(boxkargo->itemId(chosen))->toDataSet();
            } catch (const std::exception &error) {
                vorpa::ShowApplicationError(QString::fromUtf8(error.what()));
            }
        }
    }
    const QSignalBlocker quiet(kargocombo);
    kargocombo->clear();
    kargocombo->addItem(QStringLiteral(" "));
    const int name = kargo.fieldIndex(QStringLiteral("ADI"));
    for (int row = 0; name >= 0 && row < kargo.recordCount(); ++row)
        kargocombo->addItem(kargo.stringValue(row, name));
    kargocombo->setCurrentIndex(kargocombo->count() == 2 ? 1 : 0);
    KargoFirmasiSecildi();
}

void TONAYSIP::KargoFirmasiSecildi()
{
    QString warning;
    try {
        if (kargocombo->currentIndex() > 0 && kargo.locate(QStringLiteral("ADI"), kargocombo->currentText()))
            warning = kargo.fieldByName(QStringLiteral("UYARI")).toString();
    } catch (const std::exception &) {
        warning.clear();
    }
    uyarikargo->setText(warning);
}

void TONAYSIP::Onayla()
{
    if (teslimbox->itemIndex() < 0) {
        warn(QStringLiteral("Lütfen Teslim Durumu Seçiniz !"));
        return;
    }
    if (boxkargo->itemIndex() < 0) {
        warn(QStringLiteral("Lütfen Kargo Türünü Seçiniz !"));
        return;
    }
    if (kargocombo->currentIndex() <= 0) {
        warn(QStringLiteral("Lütfen Kargo  Seçiniz !"));
        kargocombo->setFocus();
        return;
    }
    KN = 0;
    if (kargo.locate(QStringLiteral("ADI"), kargocombo->currentText()))
        KN = int(kargo.fieldByName(QStringLiteral("SIRANO")).toLongLong());
    td = teslimbox->itemId(teslimbox->itemIndex());
    kt = boxkargo->itemId(boxkargo->itemIndex());
    done(Onaylandi);
}

void TONAYSIP::reject()
{
    done(Vazgecildi);
}
