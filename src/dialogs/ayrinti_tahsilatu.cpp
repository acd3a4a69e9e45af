/*
 * Shows the entries of one collection over the TAH dataset and fetches a card payment's receipt as
 * a PDF. The constructor sets up the columns and summaries, binds the grid to TAH and wires the
 * buttons, and the destructor unbinds the grid. belgeyazClick relies on con and sirano, which the
 * opener sets. It opens the connection, asks the server proxy for the receipt stream, saves the
 * stream at the path from MakbuzDosyasi, and opens whatever file is there afterwards.
 */
#include "ayrinti_tahsilatu.h"

#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSetUtil.h"
#include "DetailWindowColumns.h"
#include "StreamRead.h"
#include "proxim.h"
#include "ui_ayrinti_tahsilatu.h"
#include "utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>

using namespace vorpa;
using namespace vorpa::DetailColumns;

namespace {

// fromUtf8 keeps the Turkish letters in field names such as Türü and Açıklama intact.
QList<GridColumn> collectionColumns()
{
    QList<GridColumn> c;
    for (const char *shown : {"Tarih", "Türü", "Cins", "Vade"})
        c << text(QString(), QString::fromUtf8(shown), 1, Shown);
    c << number(QString(), QStringLiteral("Tutar"), 1, Shown) << text(QString(), QStringLiteral("Açıklama"), 1, Shown);
    for (const char *hidden : {"EvrakNo", "Ref", "Saat"})
        c << text(QString(), QString::fromUtf8(hidden), 1, Hidden);
    // The exchange-rate and foreign-currency fields are kept out of the grid entirely.
    c << neverShown({QStringLiteral("Kur"), QStringLiteral("KurTL"), QStringLiteral("Döviz Tutar")});
    return c;
}

} // namespace

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget *AOwner)
    : QDialog(AOwner), ui(std::make_unique<Ui::Tayrinti_tahsilat>())
{
    ui->setupUi(this);
    cxGrid1 = ui->cxGrid1;
    belgeyaz = ui->belgeyaz;
    Button1 = ui->Button1;
    Button2 = ui->Button2;

    cxGrid1->setColumns(collectionColumns());
    cxGrid1->setSummaries({{SummaryKind::Count, QStringLiteral("Tarih"), {}, {}},
                           {SummaryKind::Sum, QStringLiteral("Tutar"), {}, {}}});
    cxGrid1->setFilterButtonsVisible(true);
    cxGrid1->setLayoutMode(DataGrid::LayoutMode::FitToWidth);
    cxGrid1->view()->setFocusPolicy(Qt::StrongFocus);
    // The grid keeps a pointer to the member TAH, which is why the destructor clears it.
    cxGrid1->setDataSet(&TAH);

    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button2, &QPushButton::clicked, this, [this] { cxGrid1->exportWithDialog(this); });
    connect(belgeyaz, &QPushButton::clicked, this, &Tayrinti_tahsilat::belgeyazClick);
}

Tayrinti_tahsilat::~Tayrinti_tahsilat()
{
    cxGrid1->setDataSet(nullptr);
}

void Tayrinti_tahsilat::EnIyile()
{
    SetFloatDisplayFormat(TAH);
}

QString Tayrinti_tahsilat::MakbuzDosyasi(int sirano)
{
    // A system that knows no documents folder still gets the receipt, in the home folder.
    const QString folder = DocumentsFolder().isEmpty() ? QDir::homePath() : DocumentsFolder();
    return QDir(folder).filePath(QStringLiteral("sanalposodeme%1.pdf").arg(sirano));
}

void Tayrinti_tahsilat::belgeyazClick()
{
    // Without a connection the button does nothing at all, not even delete an old receipt.
    if (!con)
        return;
    const QString path = MakbuzDosyasi(sirano);
    // Because the old copy is removed first, the existence check at the end opens only a receipt
    // written by this click.
    QFile::remove(path);
    try {
        con->Open();
    } catch (const std::exception &error) {
        ShowApplicationError(QString::fromUtf8(error.what()));
        return;
    }
    try {
        TServerMethods1Client proxy(*con);
        qint64 boy = 0;
        QIODevice *stream = proxy.SAnalPosPdfVer(sirano, boy);
        const std::optional<QByteArray> pdf = ReadStreamExactly(stream, boy);
        // Nothing is written unless data came back and the announced length is non-zero. A missing
        // or empty receipt leaves no file behind.
        if (pdf && boy != 0) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            // Written whole or not at all: a half-written receipt must not be opened.
            QSaveFile file(path);
            // On a failed open or a short write there is no commit, and QSaveFile discards its
            // temporary file, so the target stays absent.
            if (file.open(QIODevice::WriteOnly) && file.write(*pdf) == pdf->size())
                file.commit();
        }
    } catch (const std::exception &) {
        // The receipt is simply not there; the user may try again.
    }
    // Reached after a fetch that succeeded and after one whose std::exception was swallowed.
    con->Close();
    if (QFile::exists(path))
        ShellOpen(path);
}
