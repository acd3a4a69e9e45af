/*
 * Carries out single basket line operations against the server and keeps the shared basket copy
 * m_sepet in step. SepeteEkle chooses between SepetSatiriAc for an item already in the basket and
 * YeniSatirAc for a new one; each opens the stock line dialog, loads the picture with StokResmiAl,
 * fills the dialog from a dataset row and, when confirmed, calls SatirGuncelle or SatirEkle, which
 * send the change and reload through SepetiYenile. Fields are read from the current record, so
 * which row is current before each read matters.
 */
#include "BasketLines.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "DataSet.h"
#include "DataSetUtil.h"
#include "ImageControl.h"
#include "StreamRead.h"
#include "baglantiu.h"
#include "dialogs/AmountEdit.h"
#include "dialogs/stokayarintiU.h"
#include "proxim.h"
#include "utils.h"

#include <QImage>
#include <QLabel>
#include <QSpinBox>

#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace vorpa {

namespace {

// A picture that arrived whole but is not a readable JPEG.
class PictureDecodeError : public std::runtime_error {
public:
    // Thrown inside StokResmiAl's try block, so it is reported the same way as any other error
    // there.
    PictureDecodeError() : std::runtime_error("Resim okunamadı (JPEG bekleniyordu).") {}
};

// The error's own class name without its namespace, as the picture loader reports it.
QString className(const std::exception &error)
{
    // Demangles the runtime type name, freeing the buffer with std::free; if demangling fails the
    // raw name is used. "vorpa::(anonymous namespace)::PictureDecodeError" ends as
    // "PictureDecodeError".
    const char *mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                      std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? name.mid(colons + 2) : name;
}

QString text(DataSet &rows, const char *field)
{
    // These helpers read the current record, never a given row.
    return rows.fieldByName(QString::fromLatin1(field)).toString();
}

double number(DataSet &rows, const char *field)
{
    return rows.fieldByName(QString::fromLatin1(field)).toDouble();
}

int whole(DataSet &rows, const char *field)
{
    // Rounds to the nearest whole number, so 2.6 gives 3 and 2.4 gives 2.
    return qRound(number(rows, field));
}

// Closes the main connection when the work on it is over, however it ends.
struct CloseAfterwards {
    DSConnection &connection;
    // Created only after the open succeeded, so only an opened connection is closed, also when the
    // call throws.
    ~CloseAfterwards() { connection.Close(); }
};

} // namespace

BasketLines::BasketLines(QWidget *owner, DSConnection &bagc, TSonucBilgisi &sbilgi, DataSet &sepet)
    : m_owner(owner), m_bagc(bagc), m_sbilgi(sbilgi), m_sepet(sepet)
{
}

bool BasketLines::isStaff() const
{
    // Customer types 1 and 2 count as staff.
    return m_sbilgi.MusteriTipi() == 1 || m_sbilgi.MusteriTipi() == 2;
}

bool BasketLines::SepetiYenile()
{
    // The copy is freed when this returns; SepetiGetir has already closed it.
    const std::unique_ptr<DSConnection> copy = m_bagc.CloneConnection();
    std::optional<DataSet> basket = SepetiGetir(*copy, m_sbilgi.CARINO());
    if (!basket)
        return false;
    // m_sepet is only replaced when a basket arrived.
    m_sepet = std::move(*basket);
    return true;
}

std::optional<DataSet> BasketLines::SepetiGetir(DSConnection &copy, int carino)
{
    if (!OpenConnectionWithRetry(copy, 1))
        return std::nullopt;
    DataSet basket;
    {
        TServerMethods1Client proxy(copy);
        basket = proxy.SepetVer2(carino);
    }
    copy.Close();
    // Float display formats are set before the basket reaches a view.
    SetFloatDisplayFormat(basket);
    return basket;
}

void BasketLines::SatirEkle(DataSet &source, double miktar, double fiyat, double ind1, double ind2, double ind3,
                            double ind4)
{
    // The call is handed a separate TSonucBilgisi filled by Kopyala rather than m_sbilgi itself.
    TSonucBilgisi copy;
    copy.Kopyala(m_sbilgi);
    if (!OpenConnectionWithRetry(m_bagc, 1))
        return;
    CloseAfterwards closing{m_bagc};
    int answer = 0;
    {
        TServerMethods1Client proxy(m_bagc);
        // Stock number, VAT and campaign flag are rounded from the source's current record.
        answer = proxy.SepetEkle2(&copy, m_sbilgi.CARINO(), whole(source, "STOK_STOKNO"), text(source, "BARKOD"),
                                  text(source, "ADI"), miktar, whole(source, "KDV"), fiyat, ind1, m_sbilgi.Sirano(),
                                  whole(source, "K"), ind2, ind3, ind4);
    }
    // Any other answer leaves the basket copy as it was.
    if (answer == 1)
        SepetiYenile();
}

void BasketLines::SatirGuncelle(int sirano, double miktar, double fiyat)
{
    // locate makes the line current, and the fields sent below are read from it.
    if (!m_sepet.locate(QStringLiteral("SIRANO"), sirano))
        return;
    TSonucBilgisi copy;
    copy.Kopyala(m_sbilgi);
    if (!OpenConnectionWithRetry(m_bagc, 1))
        return;
    CloseAfterwards closing{m_bagc};
    int answer = 0;
    {
        TServerMethods1Client proxy(m_bagc);
        answer = proxy.SepetGuncelle2(&copy, m_sbilgi.CARINO(), 0, text(m_sepet, "BARKOD"), text(m_sepet, "STOKADI"),
                                      miktar, whole(m_sepet, "KDV"), fiyat, number(m_sepet, "INDIRIMORANI1"),
                                      m_sbilgi.Sirano(), sirano, number(m_sepet, "INDIRIMORANI2"),
                                      number(m_sepet, "INDIRIMORANI3"), number(m_sepet, "INDIRIMORANI4"));
    }
    if (answer == 1)
        SepetiYenile();
}

void BasketLines::SepetSatiriAc(int sirano)
{
    if (!m_sepet.locate(QStringLiteral("SIRANO"), sirano))
        return;
    // Read after locate, so it is the located line's stock number.
    const int stokno = whole(m_sepet, "STOKNO");
    const std::unique_ptr<Tstokayarinti> dialog = Tstokayarinti::Ac(m_owner, stokno);
    StokResmiAl(stokno, dialog->Image1);
    // The picture load may have shown a message; the basket row is read again to be sure.
    m_sepet.locate(QStringLiteral("SIRANO"), sirano);
    dialog->barkod->setText(text(m_sepet, "BARKOD"));
    dialog->adi->setText(text(m_sepet, "STOKADI"));
    dialog->marka->setText(text(m_sepet, "MARKA"));
    dialog->finishkod->setText(text(m_sepet, "FINISHKOD"));
    dialog->model->setText(text(m_sepet, "MODEL"));
    dialog->kdvoran = number(m_sepet, "KDV");
    dialog->edindirim1->setValue(number(m_sepet, "INDIRIMORANI1"));
    dialog->edindirim2->setValue(number(m_sepet, "INDIRIMORANI2"));
    dialog->edindirim3->setValue(number(m_sepet, "INDIRIMORANI3"));
    dialog->edindirim4->setValue(number(m_sepet, "INDIRIMORANI4"));
    // Non-staff keep the dialog's own editing state.
    if (isStaff())
        dialog->enableStaffEditing(true);
    dialog->birimfiyat->setValue(number(m_sepet, "BIRIMFIYAT"));
    // The quantity shown is rounded to a whole number.
    dialog->adet->setValue(whole(m_sepet, "MIKTAR"));
    if (dialog->exec() != Tstokayarinti::Onaylandi)
        return;
    SatirGuncelle(sirano, dialog->miktar(), dialog->fiyat());
    // The basket is reloaded here whatever SatirGuncelle's call answered.
    SepetiYenile();
}

void BasketLines::StokResmiAl(int stokno, ImageControl *picture)
{
    // When the connection cannot be opened the control is left as it was, with no message from
    // here.
    if (!OpenConnectionWithRetry(m_bagc, 1))
        return;
    CloseAfterwards closing{m_bagc};
    try {
        TServerMethods1Client proxy(m_bagc);
        qint64 boy = 0;
        QIODevice *stream = proxy.ResimVer5(stokno, boy);
        // A length of zero means no picture; the control keeps its content.
        if (boy == 0)
            return;
        const std::optional<QByteArray> bytes = ReadStreamExactly(stream, boy);
        if (!bytes)
            return;
        QImage image;
        if (!image.loadFromData(*bytes, "JPEG"))
            throw PictureDecodeError();
        // A null control is allowed: the picture is decoded but shown nowhere.
        if (picture)
            picture->setPicture(QPixmap::fromImage(image));
    } catch (const std::exception &error) {
        // For an unreadable picture this reads "PictureDecodeError: " followed by its message.
        ShowPlainMessage(className(error) + QStringLiteral(": ") + QString::fromUtf8(error.what()));
    }
}

void BasketLines::YeniSatirAc(DataSet &source, bool showDiscountPanel)
{
    const int stokno = whole(source, "STOK_STOKNO");
    const std::unique_ptr<Tstokayarinti> dialog = Tstokayarinti::Ac(m_owner, stokno);
    StokResmiAl(stokno, dialog->Image1);
    dialog->kdvoran = number(source, "KDV");
    dialog->barkod->setText(text(source, "BARKOD"));
    dialog->adi->setText(text(source, "ADI"));
    dialog->marka->setText(text(source, "MARKA"));
    dialog->finishkod->setText(text(source, "FINISHKOD"));
    dialog->model->setText(text(source, "MODEL"));
    if (isStaff())
        dialog->enableStaffEditing(showDiscountPanel);
    // A negative campaign flag is read as an ordinary item: the dialog's own defaults would
    // otherwise offer the line at a price of 0.
    const int k = whole(source, "K");
    // Price and the four rates come from the source row whatever the campaign flag, so k only
    // picks the labels.
    dialog->birimfiyat->setValue(number(source, "FIYAT"));
    dialog->edindirim1->setValue(number(source, "IND1"));
    dialog->edindirim2->setValue(number(source, "IND2"));
    dialog->edindirim3->setValue(number(source, "IND3"));
    dialog->edindirim4->setValue(number(source, "IND4"));
    // With k at 0 or -1 the label reads "İndirim: %" followed by the discount text.
    if (k > 0) {
        dialog->Label2->setText(QStringLiteral("Kampanyalı Fiyat:"));
        dialog->indirimoran->setText(QStringLiteral("Kampanyalı ") + text(source, "INDIRIMYAZI"));
    } else {
        dialog->indirimoran->setText(QStringLiteral("İndirim: %") + text(source, "INDIRIMYAZI"));
    }
    if (dialog->exec() != Tstokayarinti::Onaylandi)
        return;
    // The dialog's four rates are sent in order as ind1 to ind4.
    const std::array<double, 4> rates = dialog->indirimler();
    SatirEkle(source, dialog->miktar(), dialog->fiyat(), rates[0], rates[1], rates[2], rates[3]);
}

void BasketLines::SepeteEkle(DataSet &source, int row, bool showDiscountPanel)
{
    // A row out of range does nothing and leaves the current record alone.
    if (row < 0 || row >= source.recordCount())
        return;
    // The row becomes current so the helpers and the dialog read it.
    source.setRecNo(row);
    const int stokno = whole(source, "STOK_STOKNO");
    // If the reload fails the basket stays inactive and the item goes straight to a new line.
    if (!m_sepet.isActive())
        SepetiYenile();
    // The located line is current, so its SIRANO opens the existing line instead of adding a
    // duplicate.
    if (m_sepet.isActive() && m_sepet.locate(QStringLiteral("STOKNO"), stokno)) {
        SepetSatiriAc(int(m_sepet.fieldByName(QStringLiteral("SIRANO")).toLongLong()));
        return;
    }
    YeniSatirAc(source, showDiscountPanel);
}

} // namespace vorpa
