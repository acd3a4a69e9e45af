/*
 * Turns a pasted list, a loaded file or a repeated order into basket lines, in two background
 * stages. match builds one Item and one preview row per line and starts QuickOrderLookup workers.
 * A 50 ms timer on the window applies each finished search through lookupDone, and calls
 * lookupsEnded once every worker has closed its connection. The user then fixes choices with the
 * combo or a double-click. sepeteEkleClick sends the ticked, chosen items to QuickOrderAdding on a
 * cloned connection, and addingEnded writes each line's outcome back and takes over the fetched
 * basket. m_busy locks input while either stage runs, and m_adding also keeps the window open.
 */
#include "QuickOrderWindow.h"

#include "BasketLines.h"
#include "DSConnection.h"
#include "DataGrid.h"
#include "DataSetUtil.h"
#include "NumberFormat.h"
#include "QuickOrderLookup.h"
#include "QuickOrderMatch.h"
#include "RemoteError.h"
#include "XlsxSheetReader.h"
#include "baglantiu.h"
#include "beklesinu.h"
#include "proxim.h"
#include "utils.h"

#include "ui_QuickOrderWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace vorpa {

namespace {

// A function-local static shared by every window; when set, dosyaAcClick takes the path from it
// instead of showing the file dialog.
QuickOrderWindow::OpenFileHook &openFileHook()
{
    static QuickOrderWindow::OpenFileHook hook;
    return hook;
}

// Must follow the field order set on m_preview in the constructor and the order of previewColumns,
// because these values are used as column indexes (MIKTAR is field 3).
enum Column { SEC, SATIR, KOD, MIKTAR, BARKOD, ADI, MARKA, DURUM, LISTEFIYAT1, NETFIYAT, TUTAR, ISLEM };

QList<GridColumn> previewColumns()
{
    using K = ColumnKind;
    return {{QStringLiteral("Ekle"), QStringLiteral("SEC"), 2, Shown, Offered, K::CheckBox},
            {QStringLiteral("Satır"), QStringLiteral("SATIR"), 2, Shown, Offered, K::Number},
            {QStringLiteral("Yazılan Kod"), QStringLiteral("KOD"), 4, Shown, Offered, K::Text},
            {QStringLiteral("Miktar"), QStringLiteral("MIKTAR"), 2, Shown, Offered, K::Number},
            {QStringLiteral("Barkod"), QStringLiteral("BARKOD"), 4, Shown, Offered, K::Text},
            {QStringLiteral("Açıklama"), QStringLiteral("ADI"), 7, Shown, Offered, K::Text},
            {QStringLiteral("Marka"), QStringLiteral("MARKA"), 3, Shown, Offered, K::Text},
            {QStringLiteral("Durum"), QStringLiteral("DURUM"), 2, Shown, Offered, K::StatusIcon},
            {QStringLiteral("Liste Fiyatı"), QStringLiteral("LISTEFIYAT1"), 3, Shown, Offered, K::Number},
            {QStringLiteral("Net Fiyatı"), QStringLiteral("NETFIYAT"), 3, Shown, Offered, K::Number},
            {QStringLiteral("Tutar"), QStringLiteral("TUTAR"), 3, Shown, Offered, K::Number},
            {QStringLiteral("İşlem"), QStringLiteral("ISLEM"), 5, Shown, Offered, K::Text}};
}

// Builds one combo entry, such as "8691234 — Filtre — X". A column the result lacks gives an empty
// part instead of failing.
QString candidateText(const DataSet &rows, int row)
{
    auto field = [&](const char *name) {
        const int column = rows.fieldIndex(QString::fromLatin1(name));
        return column < 0 ? QString() : rows.stringValue(row, column).trimmed();
    };
    return QStringLiteral("%1 — %2 — %3").arg(field("BARKOD"), field("ADI"), field("MARKA"));
}

// The plain text form of a read line for the input field, which the text reader reads back the same.
QString inputLine(const QuickOrderLine &line)
{
    // A line that failed to parse goes back exactly as it was typed, so the next parse reports the
    // same error. 'g' with 15 digits keeps quantities exact and short: 2.5 becomes "2.5" and 10
    // becomes "10".
    if (!line.ok())
        return line.sourceText;
    return line.code + QLatin1Char('\t') + QString::number(line.quantity, 'g', 15);
}

} // namespace

void QuickOrderWindow::setOpenFileHook(OpenFileHook hook)
{
    openFileHook() = std::move(hook);
}

QuickOrderWindow::QuickOrderWindow(QWidget *parent, DSConnection &bagc, TSonucBilgisi &sbilgi, DataSet &sepet)
    : QDialog(parent)
    , ui(std::make_unique<Ui::QuickOrderWindow>())
    , m_bagc(bagc)
    , m_sbilgi(sbilgi)
    , m_sepet(sepet)
{
    ui->setupUi(this);
    // Field order here must match the Column enum and previewColumns.
    m_preview.setFields({{QStringLiteral("SEC"), FieldType::Int32},
                         {QStringLiteral("SATIR"), FieldType::Int32},
                         {QStringLiteral("KOD"), FieldType::String},
                         {QStringLiteral("MIKTAR"), FieldType::Double},
                         {QStringLiteral("BARKOD"), FieldType::String},
                         {QStringLiteral("ADI"), FieldType::String},
                         {QStringLiteral("MARKA"), FieldType::String},
                         {QStringLiteral("DURUM"), FieldType::Int32},
                         {QStringLiteral("LISTEFIYAT1"), FieldType::Double},
                         {QStringLiteral("NETFIYAT"), FieldType::Double},
                         {QStringLiteral("TUTAR"), FieldType::Double},
                         {QStringLiteral("ISLEM"), FieldType::String}});
    SetFloatDisplayFormat(m_preview);
    m_preview.setDisplayFormat(MIKTAR, QStringLiteral("#,##0.##"));

    DataGrid &grid = *ui->onizleme;
    grid.setColumns(previewColumns());
    // The footer counts the lines by KOD and totals TUTAR.
    grid.setSummaries({GridSummary{SummaryKind::Count, QStringLiteral("KOD"), {}, {}},
                       GridSummary{SummaryKind::Sum, QStringLiteral("TUTAR"), {}, {}}});
    grid.setRowHeight(28);
    grid.setDataSet(&m_preview);
    grid.setLayoutMode(DataGrid::LayoutMode::ByWeight);
    // A repeated order's item the catalogue no longer offers stands out, so it is not overlooked.
    grid.setRowColor([this](int row) {
        // The grid row index is the index into m_items, because match appends exactly one preview
        // row per item, in the same order.
        const bool gone = row >= 0 && row < m_items.size() && m_items.at(row).state == State::NotInCatalogue;
        return gone ? QColor(255, 222, 222) : QColor();
    });

    ui->ilerleme->hide();
    ui->iptal->hide();
    connect(ui->dosyaAc, &QPushButton::clicked, this, &QuickOrderWindow::dosyaAcClick);
    connect(ui->eslestir, &QPushButton::clicked, this, &QuickOrderWindow::eslestirClick);
    connect(ui->iptal, &QPushButton::clicked, this, &QuickOrderWindow::iptalClick);
    connect(ui->sepeteEkle, &QPushButton::clicked, this, &QuickOrderWindow::sepeteEkleClick);
    connect(ui->kapat, &QPushButton::clicked, this, &QuickOrderWindow::close);
    // Each focus change refills the candidate combo for the row that now has focus.
    connect(&grid, &DataGrid::focusedRowChanged, this, [this](int row) {
        m_focused = row;
        refreshChoice();
    });
    connect(&grid, &DataGrid::rowDoubleClicked, this, [this](int row, int) { toggle(row); });
    // Entry 0 of the combo is the "not found" entry, so index - 1 maps it to -1, which choose
    // treats as no choice, and maps every other entry to its candidate row.
    connect(ui->secim, &QComboBox::activated, this, [this](int index) {
        if (m_focused >= 0)
            choose(m_focused, index - 1);
    });
    // Ctrl+V outside the input field still pastes the list into it.
    auto *paste = new QShortcut(QKeySequence::Paste, this);
    // WindowShortcut makes the shortcut fire wherever focus is inside this dialog.
    paste->setContext(Qt::WindowShortcut);
    connect(paste, &QShortcut::activated, this, &QuickOrderWindow::pasteClipboard);
    // With no items yet, this disables "Sepete Ekle".
    refreshSummary();
}

QuickOrderWindow::~QuickOrderWindow()
{
    // Only raises the flag. The workers hold their own shared_ptr to the job, so they stop before
    // their next code and free it themselves.
    if (m_lookup)
        m_lookup->cancelled = true;
}

void QuickOrderWindow::setInputText(const QString &text)
{
    ui->yapistirAlani->setPlainText(text);
}

void QuickOrderWindow::pasteClipboard()
{
    // With focus in the field, its own paste inserts at the cursor. Otherwise the whole clipboard
    // replaces the field, and a blank clipboard leaves the field unchanged.
    if (ui->yapistirAlani->hasFocus()) {
        ui->yapistirAlani->paste();
        return;
    }
    const QString text = QApplication::clipboard()->text();
    if (!text.trimmed().isEmpty())
        setInputText(text);
}

void QuickOrderWindow::dosyaAcClick()
{
    const QString path = openFileHook()
        ? openFileHook()(this)
        : QFileDialog::getOpenFileName(this, QStringLiteral("Dosya Aç"), QString(),
                                       QStringLiteral("Liste dosyaları (*.csv *.txt *.xlsx);;Tüm dosyalar (*)"));
    if (!path.isEmpty())
        openFile(path);
}

void QuickOrderWindow::openFile(const QString &path)
{
    QList<QuickOrderLine> lines;
    // The suffix is compared without regard to case, so "LIST.XLSX" is read as a workbook. Every
    // other file is read as CSV text.
    if (QFileInfo(path).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) {
        const XlsxSheet sheet = readFirstXlsxSheet(path);
        if (!sheet.ok()) {
            ShowTurkishMessage(sheet.error, MessageKind::Error, OkButton, MessageButton::Ok);
            return;
        }
        lines = QuickOrderInput::parseRows(sheet.rows);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            ShowTurkishMessage(QStringLiteral("Dosya açılamadı:\r\n") + QFileInfo(path).fileName(), MessageKind::Error,
                               OkButton, MessageButton::Ok);
            return;
        }
        lines = QuickOrderInput::parseCsv(file.readAll());
    }
    // The lines are written into the input field and matched from there, so eslestirClick
    // re-parses and merges exactly what the user now sees.
    QStringList text;
    for (const QuickOrderLine &line : lines)
        text << inputLine(line);
    setInputText(text.join(QLatin1Char('\n')));
    eslestirClick();
}

void QuickOrderWindow::eslestirClick()
{
    // Ignored while a lookup or an add is running.
    if (m_busy)
        return;
    // No stoknos are passed, so stoknos.value(i) gives 0 for every line, and each code is matched
    // by its text alone.
    match(QuickOrderInput::mergeDuplicates(QuickOrderInput::parseText(ui->yapistirAlani->toPlainText())), {});
}

void QuickOrderWindow::reorder(const DataSet &orderLines)
{
    if (m_busy)
        return;
    // An item ordered on several lines comes back as one line of their total.
    QList<QuickOrderLine> lines;
    // Kept parallel to lines: both get exactly one entry per new line.
    QList<int> stoknos;
    for (int row = 0; row < orderLines.recordCount(); ++row) {
        const int stokno = int(NumberByName(orderLines, row, "STOKNO"));
        const double quantity = NumberByName(orderLines, row, "MIKTAR");
        // A row without a stock number never merges. For rows (7, 2), (9, 1), (7, 3) as STOKNO and
        // MIKTAR, the result is two lines: item 7 with 5 and item 9 with 1.
        const int at = stokno > 0 ? int(stoknos.indexOf(stokno)) : -1;
        if (at >= 0) {
            lines[at].quantity += quantity;
            continue;
        }
        QuickOrderLine line;
        // Numbered by position in the merged list, not by row in orderLines.
        line.sourceLine = int(lines.size()) + 1;
        line.code = TextByName(orderLines, row, "BARKOD").trimmed();
        line.quantity = quantity;
        line.sourceText = line.code;
        if (line.code.isEmpty() || stokno <= 0)
            line.error = QStringLiteral("Sipariş satırında stok kodu yok");
        else if (!(quantity > 0))
            line.error = QStringLiteral("Sipariş satırında miktar yok");
        lines << line;
        stoknos << stokno;
    }
    QStringList text;
    for (const QuickOrderLine &line : std::as_const(lines))
        text << inputLine(line);
    setInputText(text.join(QLatin1Char('\n')));
    // Calls match directly rather than eslestirClick, so lines keep their stock numbers and the
    // merge by stock number stands.
    match(lines, stoknos);
}

// Every line gets an Item, but only valid ones get a search. job->items maps each search back to
// its Item: for lines A (valid), B (invalid), C (valid), codes is [A, C] and items is [0, 2].
void QuickOrderWindow::match(const QList<QuickOrderLine> &lines, const QList<int> &stoknos)
{
    m_items.clear();
    auto job = std::make_shared<QuickOrderLookup>();
    job->session.Kopyala(m_sbilgi);
    for (int i = 0; i < lines.size(); ++i) {
        const QuickOrderLine &line = lines.at(i);
        Item item;
        item.line = line;
        item.stokno = stoknos.value(i);
        if (!line.ok()) {
            item.state = State::Invalid;
            item.reason = line.error;
        } else if (line.quantity > MaxQuantity) {
            item.state = State::Invalid;
            item.reason = QStringLiteral("Miktar en fazla 10000 olabilir");
        } else {
            job->codes << QuickOrderMatch::searchText(line.code);
            job->items << int(m_items.size());
            job->stoknos << item.stokno;
        }
        m_items << item;
    }

    // Controls are off during the bulk append, so the grid takes in all rows at once. refreshRow
    // then fills SEC and ISLEM for each row.
    m_preview.disableControls();
    m_preview.clearRows();
    for (int i = 0; i < m_items.size(); ++i) {
        const QuickOrderLine &line = m_items.at(i).line;
        m_preview.appendRow({0, line.sourceLine, line.code, line.ok() ? QVariant(line.quantity) : QVariant(), QVariant(),
                             QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        refreshRow(i);
    }
    m_preview.enableControls();
    ui->ozet->clear();

    const int count = int(job->codes.size());
    // qMax keeps the bar out of a 0–0 range, which QProgressBar draws as an endless busy
    // indicator.
    ui->ilerleme->setRange(0, qMax(1, count));
    ui->ilerleme->setValue(0);
    // With nothing to search, no job is kept, the window never goes busy, and the end is signalled
    // at once.
    if (count == 0) {
        refreshSummary();
        emit matchingFinished();
        return;
    }
    // Slots are sized before any worker can write to them. m_lookup lets cancel, close and the
    // destructor reach the job.
    job->prepare();
    m_lookup = job;
    setBusy(true);

    // start runs after the timer starts, but no timeout can fire before this method returns to the
    // event loop, and by then start has set workers.
    job->poll = new QTimer(this);
    job->poll->setInterval(50);
    connect(job->poll, &QTimer::timeout, this, [this, job] {
        applyLookups(job);
        if (job->workersEnded.load() == job->workers)
            lookupsEnded(job);
    });
    job->poll->start();

    QuickOrderLookup::start(job, m_bagc, LookupWorkers);
}

void QuickOrderWindow::applyLookups(const std::shared_ptr<QuickOrderLookup> &job)
{
    // The acquire load pairs with the worker's release store, so a set flag guarantees its result,
    // outcome and error are visible. The applied flag makes each index apply once, even when
    // lookupsEnded calls this again.
    QList<int> arrived;
    for (int i = 0; i < int(job->codes.size()); ++i)
        if (!job->applied[size_t(i)] && job->done[size_t(i)].load(std::memory_order_acquire))
            arrived << i;
    if (arrived.isEmpty())
        return;
    // Suspends the grid only when more than one row changes.
    BatchedRows batch(*this, arrived.size() > 1);
    for (const int i : std::as_const(arrived))
        lookupDone(job, i);
    // The bar repaints at once on every change, so it moves once per batch.
    ui->ilerleme->setValue(ui->ilerleme->value() + int(arrived.size()));
}

QuickOrderWindow::BatchedRows::BatchedRows(QuickOrderWindow &window, bool many)
    : m_window(window), m_many(many), m_focused(window.m_focused)
{
    if (m_many)
        m_window.m_preview.disableControls();
}

void QuickOrderWindow::BatchedRows::end()
{
    // m_many is cleared below, so a second call does nothing.
    if (!m_many)
        return;
    m_many = false;
    // The grid takes the rows in once; the focused line stays where the user left it.
    m_window.m_preview.enableControls();
    if (m_focused >= 0 && m_focused < m_window.m_preview.recordCount())
        m_window.ui->onizleme->setFocusedRow(m_focused);
}

// The order of the tests matters. NotInCatalogue comes with an empty result, so it must be tested
// before the empty check, or it would show as not found. One exact row becomes Ready and is
// ticked. Several exact rows, or any loose rows (even a single one), need the user to choose.
void QuickOrderWindow::lookupDone(const std::shared_ptr<QuickOrderLookup> &job, int index)
{
    const size_t at = size_t(index);
    job->applied[at] = true;
    Item &item = m_items[job->items.at(index)];
    const QuickOrderLookup::Outcome outcome = job->outcomes[at];
    // The slot is moved out and left empty; applied guarantees it is never read again.
    item.candidates = std::move(job->results[at]);
    item.chosen = -1;
    item.ticked = false;
    if (outcome == QuickOrderLookup::Outcome::Failed) {
        item.state = State::LookupFailed;
        item.reason = job->errors[at];
    } else if (outcome == QuickOrderLookup::Outcome::NotInCatalogue) {
        item.state = State::NotInCatalogue;
    } else if (item.candidates.recordCount() == 0) {
        item.state = State::NotFound;
    } else if (outcome == QuickOrderLookup::Outcome::Exact && item.candidates.recordCount() == 1) {
        item.state = State::Ready;
        item.chosen = 0;
        item.ticked = true;
    } else {
        item.state = State::NeedsChoice;
    }
    refreshRow(job->items.at(index));
    // The combo is rebuilt only if the user is looking at this row.
    if (job->items.at(index) == m_focused)
        refreshChoice();
}

void QuickOrderWindow::lookupsEnded(const std::shared_ptr<QuickOrderLookup> &job)
{
    // Picks up results that were stored after the last poll.
    applyLookups(job);
    // Codes a cancel left unsearched say so instead of waiting for ever.
    for (Item &item : m_items) {
        if (item.state == State::Waiting) {
            item.state = State::LookupFailed;
            item.reason = QStringLiteral("Eşleştirme iptal edildi");
        }
    }
    {
        BatchedRows batch(*this, true);
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items.at(i).state == State::LookupFailed)
                refreshRow(i);
    }
    // Called from the timer's own signal: it goes once that has returned.
    job->poll->stop();
    job->poll->deleteLater();
    job->poll = nullptr;
    // Cleared only if it still points to this job.
    if (m_lookup == job)
        m_lookup.reset();
    setBusy(false);
    refreshSummary();
    refreshChoice();
    emit matchingFinished();
}

void QuickOrderWindow::iptalClick()
{
    // Workers finish the search in hand and then stop. Unsearched codes end as LookupFailed in
    // lookupsEnded.
    if (m_lookup)
        m_lookup->cancelled = true;
}

void QuickOrderWindow::choose(int index, int candidate)
{
    if (m_busy || index < 0 || index >= m_items.size())
        return;
    Item &item = m_items[index];
    // Added and Updated rows are locked, and rows without candidates have nothing to choose from.
    if (item.state == State::Added || item.state == State::Updated || item.candidates.recordCount() == 0)
        return;
    if (candidate < 0 || candidate >= item.candidates.recordCount()) {
        item.chosen = -1;
        item.ticked = false;
        item.state = State::NeedsChoice;
    } else {
        item.chosen = candidate;
        item.ticked = true;
        item.state = State::Ready;
        item.reason.clear();
        // A fresh choice drops the record of an earlier attempt whose answer was lost, so the next
        // add sends the line normally.
        item.uncertain = false;
    }
    refreshRow(index);
    refreshSummary();
}

void QuickOrderWindow::toggle(int index)
{
    if (m_busy || index < 0 || index >= m_items.size())
        return;
    Item &item = m_items[index];
    // Only a row with a chosen candidate that is Ready, Failed or Skipped can be ticked. Added and
    // Updated rows cannot be ticked, so they cannot be sent twice by double-clicking.
    const bool tickable = item.chosen >= 0 && (item.state == State::Ready || item.state == State::Failed
                                               || item.state == State::Skipped);
    if (!tickable)
        return;
    item.ticked = !item.ticked;
    refreshRow(index);
    refreshSummary();
}

QString QuickOrderWindow::stateText(const Item &item)
{
    switch (item.state) {
    case State::Waiting: return QStringLiteral("Aranıyor");
    case State::Ready: return QStringLiteral("Hazır");
    case State::NeedsChoice: return QStringLiteral("Seçim gerekli");
    case State::NotFound: return QStringLiteral("Bulunamadı");
    case State::NotInCatalogue: return QStringLiteral("Katalogda artık yok");
    // Invalid, LookupFailed and Failed all show their reason after the same prefix.
    case State::Invalid:
    case State::LookupFailed:
    case State::Failed: return QStringLiteral("Hata: ") + item.reason;
    case State::Added: return QStringLiteral("Eklendi");
    case State::Updated: return QStringLiteral("Güncellendi");
    case State::Skipped: return QStringLiteral("Sepette var, atlandı");
    }
    return {};
}

void QuickOrderWindow::refreshRow(int index)
{
    const Item &item = m_items.at(index);
    // Without a chosen candidate, every item field is written as null, and only SEC and ISLEM
    // carry values.
    const bool matched = item.chosen >= 0;
    const DataSet &c = item.candidates;
    const int r = item.chosen;
    // One edit and post, so that the grid hears of the row once and not once per field.
    m_preview.setRecNo(index);
    m_preview.edit();
    m_preview.setFieldValue(QStringLiteral("SEC"), item.ticked ? 1 : 0);
    const auto field = [&](const char *name, QVariant value) {
        m_preview.setFieldValue(QString::fromLatin1(name), matched ? value : QVariant());
    };
    field("BARKOD", matched ? TextByName(c, r, "BARKOD") : QString());
    field("ADI", matched ? TextByName(c, r, "ADI") : QString());
    field("MARKA", matched ? TextByName(c, r, "MARKA") : QString());
    field("DURUM", matched ? int(NumberByName(c, r, "DURUM")) : 0);
    field("LISTEFIYAT1", matched ? NumberByName(c, r, "LISTEFIYAT1") : 0.0);
    field("NETFIYAT", matched ? NumberByName(c, r, "NETFIYAT") : 0.0);
    // The row total is the candidate's net price times the line quantity, rounded to two places.
    field("TUTAR", matched ? roundTwo(NumberByName(c, r, "NETFIYAT") * item.line.quantity, QLocale()) : 0.0);
    m_preview.setFieldValue(QStringLiteral("ISLEM"), stateText(item));
    m_preview.post();
}

void QuickOrderWindow::refreshChoice()
{
    QComboBox *box = ui->secim;
    box->clear();
    // The combo is enabled only when the window is idle and the focused row has candidates and is
    // not yet in the basket.
    const bool choosable = !m_busy && m_focused >= 0 && m_focused < m_items.size()
        && m_items.at(m_focused).candidates.recordCount() > 0 && m_items.at(m_focused).state != State::Added
        && m_items.at(m_focused).state != State::Updated;
    box->setEnabled(choosable);
    if (!choosable)
        return;
    const Item &item = m_items.at(m_focused);
    box->addItem(QStringLiteral("Bulunamadı (eklenmesin)"));
    for (int row = 0; row < item.candidates.recordCount(); ++row)
        box->addItem(candidateText(item.candidates, row));
    // When chosen is -1, entry 0 ("not found") is shown.
    box->setCurrentIndex(item.chosen + 1);
}

void QuickOrderWindow::refreshSummary()
{
    int ticked = 0;
    int choice = 0;
    int notFound = 0;
    int errors = 0;
    for (const Item &item : std::as_const(m_items)) {
        ticked += item.ticked ? 1 : 0;
        choice += item.state == State::NeedsChoice ? 1 : 0;
        notFound += (item.state == State::NotFound || item.state == State::NotInCatalogue) ? 1 : 0;
        errors += (item.state == State::Invalid || item.state == State::LookupFailed || item.state == State::Failed) ? 1 : 0;
    }
    // With no items, the text is left as it is; match clears it beforehand.
    if (!m_items.isEmpty())
        ui->ozet->setText(QStringLiteral("Eklenecek: %1   Seçim gerekli: %2   Bulunamadı: %3   Hatalı: %4")
                              .arg(ticked).arg(choice).arg(notFound).arg(errors));
    // "Sepete Ekle" is usable only when the window is idle and at least one line is ticked.
    ui->sepeteEkle->setEnabled(!m_busy && ticked > 0);
}

void QuickOrderWindow::setBusy(bool busy)
{
    m_busy = busy;
    ui->ilerleme->setVisible(busy);
    ui->iptal->setVisible(busy);
    // Cancel works only for a lookup, not while lines are being added. Close is disabled only
    // while adding, because a lookup can be cancelled when the window closes.
    ui->iptal->setEnabled(busy && !m_adding);
    ui->eslestir->setEnabled(!busy);
    ui->dosyaAc->setEnabled(!busy);
    ui->yapistirAlani->setReadOnly(busy);
    ui->sepettekiler->setEnabled(!busy);
    ui->kapat->setEnabled(!m_adding);
    refreshSummary();
    refreshChoice();
}

void QuickOrderWindow::sepeteEkleClick()
{
    if (m_busy)
        return;
    auto job = std::make_shared<QuickOrderAdding>();
    job->session.Kopyala(m_sbilgi);
    job->updateExisting = ui->guncelle->isChecked();
    for (int i = 0; i < m_items.size(); ++i) {
        const Item &item = m_items.at(i);
        // Only lines that are ticked and have a chosen candidate are sent. line.item leads the
        // outcome back to its row in addingEnded.
        if (!item.ticked || item.chosen < 0)
            continue;
        const DataSet &c = item.candidates;
        const int r = item.chosen;
        QuickOrderAdding::Line line;
        line.item = i;
        line.stokno = int(NumberByName(c, r, "STOK_STOKNO"));
        line.barkod = TextByName(c, r, "BARKOD");
        line.adi = TextByName(c, r, "ADI");
        line.miktar = item.line.quantity;
        line.kdv = NumberByName(c, r, "KDV");
        line.fiyat = NumberByName(c, r, "FIYAT");
        // A negative campaign flag counts as an ordinary item, as in the stock line dialog.
        line.k = qMax(0, int(NumberByName(c, r, "K")));
        line.ind[0] = NumberByName(c, r, "IND1");
        line.ind[1] = NumberByName(c, r, "IND2");
        line.ind[2] = NumberByName(c, r, "IND3");
        line.ind[3] = NumberByName(c, r, "IND4");
        // Passes along the record of a lost answer, so the worker can check the basket before
        // sending the line again.
        line.uncertain = item.uncertain;
        line.quantityBefore = item.basketQuantityBefore;
        job->lines.push_back(line);
    }
    // With nothing to send, no busy state starts and no job is created.
    if (job->lines.empty())
        return;
    m_adding = true;
    setBusy(true);
    ui->ilerleme->setRange(0, int(job->lines.size()));
    ui->ilerleme->setValue(0);
    job->poll = new QTimer(this);
    job->poll->setInterval(50);
    // The bar follows the worker's finished counter, read atomically on each tick.
    connect(job->poll, &QTimer::timeout, this, [this, job] { ui->ilerleme->setValue(job->finished.load()); });
    job->poll->start();

    StartAsync([job, connection = std::shared_ptr<DSConnection>(m_bagc.CloneConnection())]() mutable {
        QuickOrderAdding::run(*job, *connection);
        // The connection ends on the thread that used it.
        connection.reset();
    })->Await([this, job] { addingEnded(job); }, this);
}

void QuickOrderWindow::addingEnded(const std::shared_ptr<QuickOrderAdding> &job)
{
    job->poll->stop();
    job->poll->deleteLater();
    job->poll = nullptr;
    int added = 0;
    int updated = 0;
    int skipped = 0;
    int failed = 0;
    BatchedRows batch(*this, job->lines.size() > 1);
    for (const QuickOrderAdding::Line &line : job->lines) {
        Item &item = m_items[line.item];
        item.state = line.state;
        item.reason = line.reason;
        // The lost-answer record survives only while the line still fails. basketQuantityBefore
        // changes only when this attempt lost its answer. If an earlier attempt lost its answer
        // and this one failed with a clear reply, the earlier quantity is kept.
        item.uncertain = line.state == State::Failed && (line.nowUncertain || line.uncertain);
        if (line.nowUncertain)
            item.basketQuantityBefore = line.nowBefore;
        // Only a failed line stays ticked, so that the next "Sepete Ekle" tries it again.
        item.ticked = line.state == State::Failed;
        added += line.state == State::Added ? 1 : 0;
        updated += line.state == State::Updated ? 1 : 0;
        skipped += line.state == State::Skipped ? 1 : 0;
        failed += line.state == State::Failed ? 1 : 0;
        refreshRow(line.item);
    }
    batch.end();
    ui->ilerleme->setValue(int(job->lines.size()));
    // The caller's basket is replaced only when the worker managed to fetch it.
    if (job->basket)
        m_sepet = std::move(*job->basket);
    m_adding = false;
    setBusy(false);
    QString text = QStringLiteral("Eklenen: %1\r\nGüncellenen: %2\r\nEklenemeyen: %3").arg(added).arg(updated).arg(failed);
    if (skipped > 0)
        text += QStringLiteral("\r\nSepette olduğu için atlanan: %1").arg(skipped);
    // The message is a warning if any line failed, and plain information otherwise.
    ShowTurkishMessage(text, failed ? MessageKind::Warning : MessageKind::Information, OkButton, MessageButton::Ok);
    emit addingFinished();
}

void QuickOrderWindow::closeEvent(QCloseEvent *event)
{
    // Lines on their way into the basket are seen through to the end.
    if (m_adding) {
        event->ignore();
        return;
    }
    // Closing cancels a running lookup; its workers close their connections on their own threads.
    if (m_lookup)
        m_lookup->cancelled = true;
    QDialog::closeEvent(event);
}

void QuickOrderWindow::reject()
{
    // Escape reaches reject, not closeEvent, so the same rules are applied here.
    if (m_adding)
        return;
    if (m_lookup)
        m_lookup->cancelled = true;
    QDialog::reject();
}

} // namespace vorpa
