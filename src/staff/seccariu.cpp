/*
 * Runs the sales staff's customer selection. Each button, and Enter in the search field, makes one
 * server call through CallServer; the reader it returns becomes a DataSet, and ShowList moves that
 * into CARILER and puts it on the grid. Focus changes and model resets drive ShowDetails, which
 * fills the details panel from the focused row or hides it. Sec copies the chosen customer into
 * bilgim and closes the dialog. Every reader of the focused row first checks that the grid still
 * shows CARILER and that the row is in range, and bag and bilgim are dereferenced without checks,
 * so they must be set first.
 */
#include "seccariu.h"

#include "CustomerReports.h"
#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSetModel.h"
#include "DataSetUtil.h"
#include "NumberFormat.h"
#include "ResultReader.h"
#include "bakiyesiparisleru.h"
#include "baglantiu.h"
#include "proxim.h"
#include "utils.h"

#include "ui_seccariu.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QValidator>

namespace {

// The pattern for the balance in the details panel, and only ShowDetails uses it: grouped
// thousands and always two decimals, with separators taken from the locale passed with it.
const QString AmountFormat = QStringLiteral("#,###,##0.00");

// The columns of the customer list, in order: shown ones first, then those the user may bring in.
QList<vorpa::GridColumn> customerColumns()
{
    using vorpa::ColumnKind;
    QList<vorpa::GridColumn> columns;
    // Each column uses the field name as its caption too, and the order of the add calls is the
    // grid's column order.
    const auto add = [&](const char *field, vorpa::ColumnVisibility shown, ColumnKind kind = ColumnKind::Text) {
        vorpa::GridColumn column;
        column.caption = QString::fromLatin1(field);
        column.field = column.caption;
        column.shown = shown;
        column.kind = kind;
        columns.append(column);
    };
    // Eleven columns are shown: five customer fields, then six counts; the other twenty-six are
    // hidden.
    add("CARIKOD", vorpa::Shown);
    add("CARIADI", vorpa::Shown);
    add("SATICISI", vorpa::Shown);
    // Number kind marks the balance as numeric; the six counts below are marked the same way.
    add("TLBAKIYE", vorpa::Shown, ColumnKind::Number);
    add("DURUM", vorpa::Shown);
    for (const char *count : {"SEPET", "ALINDI", "ONAYLANDI", "GORULDU", "HAZIRLANDI", "PARCALIHAZIRLANDI"})
        add(count, vorpa::Shown, ColumnKind::Number);
    for (const char *hidden : {"CARINO", "OZELKOD", "KOD1", "KOD2", "KOD3", "KOD4", "KOD5", "TEL1", "TEL2", "ILCE",
                               "IL", "GSM", "YETKILI"})
        add(hidden, vorpa::Hidden);
    add("INDIRIM", vorpa::Hidden, ColumnKind::Number);
    add("VADE", vorpa::Hidden, ColumnKind::Number);
    for (const char *hidden : {"VADEKONTROLGUN", "VADEKONTROLAY", "VERGIDAIRESI", "VERGINO", "ADRES1", "ADRES2",
                               "ANAGRUP", "ALTGRUP", "FAX1", "FAX2", "EMAIL"})
        add(hidden, vorpa::Hidden);
    return columns;
}

// A button icon: a symbol on a rounded tile in the button's colour.
QIcon tileIcon(const QString &symbol, const QColor &colour)
{
    // The tile is drawn at 80 pixels and left to QIcon to scale down; the transparent fill keeps
    // the corners outside the rounded rectangle see-through.
    QPixmap pixmap(80, 80);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // The 2-pixel inset on every side keeps the antialiased edge inside the pixmap.
    painter.drawRoundedRect(QRectF(2, 2, 76, 76), 14, 14);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(46);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, symbol);
    return QIcon(pixmap);
}

// The magnifier beside the search field: a ring with a short handle going down and to the right,
// in dark grey on a transparent 28-pixel square.
QPixmap searchPicture()
{
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(67, 76, 88), 3));
    painter.drawEllipse(QRectF(4, 4, 14, 14));
    painter.drawLine(QPointF(16, 16), QPointF(24, 24));
    return pixmap;
}

// Letters turn to upper case as they are typed (Turkish rules).
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // With the Turkish locale, "i" becomes "İ" and "ı" becomes "I". The result is always
    // Acceptable, so typing is never blocked, only rewritten.
    State validate(QString &input, int &) const override
    {
        input = QLocale(QLocale::Turkish, QLocale::Turkey).toUpper(input);
        return Acceptable;
    }
};

} // namespace

Tseccari::Tseccari(QWidget *AOwner)
    : QDialog(AOwner)
    , ui(std::make_unique<Ui::Tseccari>())
{
    // setupUi must come first: cxGrid1 and every ui pointer used below exist only after it.
    ui->setupUi(this);
    cxGrid1 = ui->cxGrid1;
    SetUpButtons();
    SetUpGrid();
    // The context menu is attached to the grid, so it is built after SetUpGrid.
    SetUpContextMenu();
    ui->aramaResmi->setPixmap(searchPicture());
    ui->NEdit1->setValidator(new UpperCaseValidator(ui->NEdit1));
    // The filter lets Enter in the search field start a search; see eventFilter.
    ui->NEdit1->installEventFilter(this);
    connect(ui->Button1, &QPushButton::clicked, this, &Tseccari::Sec);
    connect(ui->Button2, &QPushButton::clicked, this, &Tseccari::Button2Click);
    ui->CariBilgileri->hide();
    // The list pane gets three parts of the splitter's extra room for every one part given to the
    // details pane.
    ui->ayirici->setStretchFactor(0, 3);
    ui->ayirici->setStretchFactor(1, 1);
    ui->NEdit1->setFocus();
}

Tseccari::~Tseccari()
{
    // The grid outlives this object's own parts; it must not call back into them while it goes.
    cxGrid1->disconnect(this);
    // This drops the modelReset connection made in SetUpGrid, which would otherwise call
    // ShowDetails.
    cxGrid1->model()->disconnect(this);
    // CARILER is a member and is destroyed right after this body, so the grid must let go of its
    // pointer to it first.
    cxGrid1->setDataSet(nullptr);
}

void Tseccari::SetUpButtons()
{
    ui->sBitBtn2->setToolTip(QStringLiteral("Tüm Carileri Listeler"));
    // The "\r\n" splits the tooltip over two lines.
    ui->sepettus->setToolTip(QStringLiteral("Sipariş sepetinde \r\nstok olan carileri listeler."));
    ui->alinditus->setToolTip(QStringLiteral("Yeni Alınan \r\nSiparişleri Listeler"));
    ui->onaylanditus->setToolTip(QStringLiteral("Onaylanan Siparişler"));
    ui->goruldutus->setToolTip(QStringLiteral("Görülen Siparişler"));
    ui->parcalihazirlandi->setToolTip(QStringLiteral("Eksik Hazırlanan siparişler"));
    ui->hazirlanditus->setToolTip(QStringLiteral("Hazırlanan Siparişler"));
    ui->sevktus->setToolTip(QStringLiteral("Sevk Edilen Siparişler"));
    ui->sBitBtn2->setIcon(tileIcon(QStringLiteral("☰"), QColor(61, 65, 74)));
    ui->sepettus->setIcon(tileIcon(QStringLiteral("✚"), QColor(226, 10, 23)));
    ui->alinditus->setIcon(tileIcon(QStringLiteral("✉"), QColor(40, 120, 200)));
    ui->onaylanditus->setIcon(tileIcon(QStringLiteral("✔"), QColor(40, 150, 80)));
    ui->goruldutus->setIcon(tileIcon(QStringLiteral("◉"), QColor(120, 90, 170)));
    ui->parcalihazirlandi->setIcon(tileIcon(QStringLiteral("◐"), QColor(220, 140, 20)));
    ui->hazirlanditus->setIcon(tileIcon(QStringLiteral("▣"), QColor(30, 140, 140)));
    ui->sevktus->setIcon(tileIcon(QStringLiteral("➤"), QColor(90, 100, 115)));

    // The search text is cleared before CariAra, so the server gets an empty search text.
    connect(ui->sBitBtn2, &QToolButton::clicked, this, [this] {
        ui->NEdit1->clear();
        CariAra();
    });
    // After the basket list, the search text is left selected and focused, so the next typing
    // replaces it.
    connect(ui->sepettus, &QToolButton::clicked, this, [this] {
        CariSepetVer(1);
        ui->NEdit1->selectAll();
        ui->NEdit1->setFocus();
    });
    const std::pair<QToolButton *, int> statusButtons[] = {{ui->alinditus, 2},         {ui->onaylanditus, 3},
                                                           {ui->goruldutus, 4},        {ui->parcalihazirlandi, 5},
                                                           {ui->hazirlanditus, 6},     {ui->sevktus, 7}};
    // Codes 2 to 7 are the statuses listed at CariSepetVer in the header; the basket button uses
    // 1. The init-capture copies code because a structured binding cannot be captured by name
    // before C++20.
    for (const auto &[button, code] : statusButtons)
        connect(button, &QToolButton::clicked, this, [this, code = code] { CariSepetVer(code); });
}

void Tseccari::SetUpGrid()
{
    vorpa::GridLook look = cxGrid1->look();
    look.gridLineColor = QColor(143, 170, 220);
    look.rowHeight = 28;
    look.headerHeight = 32;
    cxGrid1->setLook(look);
    cxGrid1->setColumns(customerColumns());
    // The footer shows how many rows there are, counted on CARIKOD.
    cxGrid1->setSummaries({{vorpa::SummaryKind::Count, QStringLiteral("CARIKOD")}});
    connect(cxGrid1, &vorpa::DataGrid::rowDoubleClicked, this, &Tseccari::Sec);
    connect(cxGrid1, &vorpa::DataGrid::focusedRowChanged, this, &Tseccari::ShowDetails);
    // A new list resets the model, so the details follow a replaced list as well as a moved focus.
    connect(cxGrid1->model(), &QAbstractItemModel::modelReset, this, &Tseccari::ShowDetails);
}

void Tseccari::BakiyeleriniGoster()
{
    // The value is null when there is no focused row; the check after it also rejects a grid that
    // is not showing CARILER.
    const QVariant carino = cxGrid1->focusedValue(QStringLiteral("CARINO"));
    if (carino.isNull() || cxGrid1->dataSet() != &CARILER)
        return;
    Tbakiyesiparisler::BakiyeleriniGoster(this, *bag, *bilgim, carino.toInt());
}

void Tseccari::SetUpContextMenu()
{
    namespace reports = vorpa::CustomerReports;
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The focused row's customer number and salesperson; false for no row or a number not above 0.
    const auto focusedCustomer = [this](int &carino, QString &satici) {
        const int row = cxGrid1->focusedRow();
        if (row < 0 || cxGrid1->dataSet() != &CARILER || row >= CARILER.recordCount())
            return false;
        const int number = CARILER.fieldIndex(QStringLiteral("CARINO"));
        const int seller = CARILER.fieldIndex(QStringLiteral("SATICISI"));
        carino = number >= 0 ? int(CARILER.intValue(row, number)) : 0;
        satici = seller >= 0 ? CARILER.stringValue(row, seller) : QString();
        return carino > 0;
    };
    // This report needs both the number and the salesperson of the focused row.
    connect(PopupMenu1->addAction(QStringLiteral("Cari Özeti Göster")), &QAction::triggered, this, [=, this] {
        int carino = 0;
        QString satici;
        if (focusedCustomer(carino, satici))
            reports::Calistir(this, *bag, *bilgim, reports::CariOzeti(carino, satici));
    });
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addAction(QStringLiteral("Bakiyelerini Göster"), this, &Tseccari::BakiyeleriniGoster);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    // This report uses only the focused row's salesperson and the session, but still needs a valid
    // focused customer.
    connect(PopupMenu1->addAction(QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)")), &QAction::triggered, this,
            [=, this] {
                int carino = 0;
                QString satici;
                if (focusedCustomer(carino, satici))
                    reports::Calistir(this, *bag, *bilgim, reports::AlisSatisTablosu(*bilgim, satici));
            });
    // This report needs no row, so it runs even on an empty list.
    connect(PopupMenu1->addAction(QStringLiteral("Cari Toplu Alacak Vadeleri")), &QAction::triggered, this,
            [this] { reports::Calistir(this, *bag, *bilgim, reports::TopluAlacakVadeleri(*bilgim)); });
    cxGrid1->setPopupMenu(PopupMenu1);
}

// For example, "  ılık " becomes "ilik": each "ı" is replaced, then whitespace at both ends is
// trimmed.
QString Tseccari::AramaMetni(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("ı"), QStringLiteral("i"));
    return result.trimmed();
}

bool Tseccari::CallServer(const std::function<void(TServerMethods1Client &, const TSonucBilgisi &)> &call)
{
    try {
        bag->Open();
        // The call gets its own copy of bilgim, so nothing it does to the session object reaches
        // bilgim.
        TSonucBilgisi session;
        session.Kopyala(*bilgim);
        {
            // The proxy lives in its own block, so it is destroyed before the connection is
            // closed.
            TServerMethods1Client proxy(bag);
            call(proxy, session);
        }
        bag->Close();
        return true;
    } catch (const std::exception &e) {
        // Close runs here too when Open itself threw, so a failed attempt never leaves the
        // connection open.
        bag->Close();
        vorpa::ShowApplicationError(QString::fromUtf8(e.what()));
        return false;
    }
}

// On failure the button keeps its old text.
void Tseccari::SepetSayisiYaz()
{
    int count = 0;
    if (CallServer([&](TServerMethods1Client &proxy, const TSonucBilgisi &session) {
            count = proxy.SepetSayisi(&session);
        }))
        ui->sepettus->setText(count < 1 ? QString() : QString::number(count));
}

void Tseccari::TusSonuclari()
{
    // The counters are copied inside the call, while the proxy still exists. A null answer leaves
    // received false, and all six buttons keep their old texts.
    TTusSonuclari counters;
    bool received = false;
    if (!CallServer([&](TServerMethods1Client &proxy, const TSonucBilgisi &session) {
            if (const TTusSonuclari *answer = proxy.TusSonuclariVer(&session)) {
                counters.Kopyala(*answer);
                received = true;
            }
        })
        || !received)
        return;
    ui->alinditus->setText(QString::number(counters.Alindi()));
    ui->onaylanditus->setText(QString::number(counters.Onaylandi()));
    ui->goruldutus->setText(QString::number(counters.Goruldu()));
    ui->parcalihazirlandi->setText(QString::number(counters.ParcaliHazirlandi()));
    ui->hazirlanditus->setText(QString::number(counters.Hazirlandi()));
    ui->sevktus->setText(QString::number(counters.SevkEdildi()));
}

// The search field is selected and focused again even when the call failed, so the user can retype
// at once.
void Tseccari::CariAra()
{
    const QString text = AramaMetni(ui->NEdit1->text());
    vorpa::DataSet rows;
    if (CallServer([&](TServerMethods1Client &proxy, const TSonucBilgisi &session) {
            rows = vorpa::ReaderToDataSet(*proxy.CariAra(&session, text));
        }))
        ShowList(std::move(rows));
    ui->NEdit1->selectAll();
    ui->NEdit1->setFocus();
}

void Tseccari::CariSepetVer(int durum)
{
    vorpa::DataSet rows;
    if (CallServer([&](TServerMethods1Client &proxy, const TSonucBilgisi &session) {
            rows = vorpa::ReaderToDataSet(*proxy.CariSepetVer(&session, durum));
        }))
        ShowList(std::move(rows));
}

void Tseccari::ShowList(vorpa::DataSet rows)
{
    cxGrid1->beginUpdate();
    // The grid is detached before CARILER is replaced, so it never reads a data set in the middle
    // of being assigned.
    cxGrid1->setDataSet(nullptr);
    // Header filters chose among the previous list's values: a new list starts unfiltered.
    cxGrid1->clearFilters();
    CARILER = std::move(rows);
    SetFloatDisplayFormat(CARILER);
    cxGrid1->setDataSet(&CARILER);
    cxGrid1->bestFitColumns();
    // The first shown row can differ from row 0 when the grid sorts; an empty list leaves no row
    // focused.
    const std::vector<int> shown = cxGrid1->shownRows();
    if (!shown.empty())
        cxGrid1->setFocusedRow(shown.front());
    cxGrid1->endUpdate();
    // Called outside the update bracket so the panel matches the final focus, or is hidden for an
    // empty list.
    ShowDetails();
}

void Tseccari::ShowDetails()
{
    const int row = cxGrid1->focusedRow();
    if (row < 0 || cxGrid1->dataSet() != &CARILER || row >= CARILER.recordCount()) {
        ui->CariBilgileri->hide();
        return;
    }
    const QLocale locale;
    const auto text = [&](const char *field) -> QString {
        const int column = CARILER.fieldIndex(QString::fromLatin1(field));
        // A missing field or a null value gives an empty text, so a blank label means either case.
        if (column < 0 || CARILER.isNull(row, column))
            return {};
        // Double fields go through formatGeneral with the default locale; every other type uses
        // QVariant's own text.
        if (CARILER.field(column).type == vorpa::FieldType::Double)
            return vorpa::formatGeneral(CARILER.doubleValue(row, column), locale);
        return CARILER.value(row, column).toString();
    };
    ui->carikod->setText(text("CARIKOD"));
    ui->cariadi->setText(text("CARIADI"));
    ui->yetkili->setText(text("YETKILI"));
    ui->ozelkod->setText(text("OZELKOD"));
    ui->anagrup->setText(text("ANAGRUP"));
    ui->altgrup->setText(text("ALTGRUP"));
    ui->adres1->setText(text("ADRES1"));
    ui->adres2->setText(text("ADRES2"));
    // Both parts are joined even when empty: with no district and no city the label shows "/".
    ui->ilce->setText(text("ILCE") + u'/' + text("IL"));
    ui->vergi->setText(text("VERGIDAIRESI") + u'/' + text("VERGINO"));
    ui->telefon1->setText(text("TEL1"));
    ui->telefon2->setText(text("TEL2"));
    ui->fax1->setText(text("FAX1"));
    ui->fax2->setText(text("FAX2"));
    ui->gsm->setText(text("GSM"));
    ui->email->setText(text("EMAIL"));
    const int balance = CARILER.fieldIndex(QStringLiteral("TLBAKIYE"));
    // A null or missing balance shows as zero. For example, 1234.5 with DURUM "B" gives "1,234.50
    // B" when the locale's separators are "," and ".".
    const double amount = balance >= 0 && !CARILER.isNull(row, balance) ? CARILER.doubleValue(row, balance) : 0.0;
    ui->bakiye->setText(vorpa::formatFloat(amount, AmountFormat, locale) + u' ' + text("DURUM"));
    ui->vade->setText(text("VADE"));
    ui->indirim->setText(text("INDIRIM"));
    ui->CariBilgileri->show();
}

void Tseccari::Sec()
{
    const int row = cxGrid1->focusedRow();
    if (row < 0 || cxGrid1->dataSet() != &CARILER || row >= CARILER.recordCount())
        return;
    const int numberColumn = CARILER.fieldIndex(QStringLiteral("CARINO"));
    if (numberColumn < 0)
        return;
    // Customers with a number of 0 or less cannot be chosen; the dialog stays open.
    const qint64 carino = CARILER.intValue(row, numberColumn);
    if (carino <= 0)
        return;
    const int codeColumn = CARILER.fieldIndex(QStringLiteral("CARIKOD"));
    const int nameColumn = CARILER.fieldIndex(QStringLiteral("CARIADI"));
    bilgim->setCARINO(int(carino));
    // A missing code or name field writes an empty string, but the choice still goes through.
    bilgim->setcarikod(codeColumn >= 0 ? CARILER.stringValue(row, codeColumn) : QString());
    bilgim->setCariAdi(nameColumn >= 0 ? CARILER.stringValue(row, nameColumn) : QString());
    done(vorpa::ModalResult::Ok);
}

void Tseccari::Button2Click()
{
    vorpa::EndProcess(0);
    done(QDialog::Rejected);
}

bool Tseccari::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is taken here because a QDialog would otherwise use it to press its default button.
    if (watched == ui->NEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CariAra();
            // Returning true uses up the key, so it reaches neither the field nor the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tseccari::showEvent(QShowEvent *event)
{
    // Before its first show the window may have no screen yet, so the primary screen is used; with
    // no screen at all, the size is left alone.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // There is a 50-pixel margin on each side of the usable area. For example, a 1920×1040
        // area at 0,0 gives 50,50 and 1820×940. This is applied on every show, so a size the user
        // set does not last to the next opening.
        setGeometry(area.x() + 50, area.y() + 50, area.width() - 100, area.height() - 100);
    }
    QDialog::showEvent(event);
}
