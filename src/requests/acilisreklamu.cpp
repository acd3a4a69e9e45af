/*
 * A dialog that pages through opening ads fetched one at a time from the server. Ac clones the
 * caller's connection, copies the result info and loads entry 1. Each load in REsimGoster runs on
 * a background task that fills a LoadResult, and apply() then updates the count, title, picture
 * and search text on the dialog's thread. While a load runs, the paging buttons are disabled and
 * the busy animation shows; m_closed discards results that arrive after closing. Clicking the
 * picture ends the dialog with Secildi when the ad has a search text, and with Kapatildi
 * otherwise; any key other than left or right also ends it with Kapatildi.
 */
#include "acilisreklamu.h"

#include "ConnectionRetry.h"
#include "DSConnection.h"
#include "PictureText.h"
#include "baglantiu.h"
#include "beklesinu.h"
#include "gifresim.h"
#include "mobilstokunit.h"
#include "proxim.h"
#include "ui_acilisreklamu.h"
#include "utils.h"

#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>

// What one background load brought back; each part is applied only if it arrived.
struct Tacilisreklam::LoadResult {
    // Each have-flag tells apply() whether the fields after it arrived, so a failed call leaves
    // the dialog's current values as they are.
    bool haveCount = false;
    int count = 0;
    bool haveEntry = false;
    QString title;
    QString search;
    QImage picture; // null when the picture text or the picture could not be decoded
};

Tacilisreklam::Tacilisreklam(QWidget *AOwner)
    : QDialog(AOwner), ui(std::make_unique<Ui::Tacilisreklam>())
{
    Q_INIT_RESOURCE(acilisreklamu);
    ui->setupUi(this);
    Label1 = ui->Label1;
    cxImage1 = ui->cxImage1;
    Label2 = ui->Label2;
    Button1 = ui->Button1;
    Button2 = ui->Button2;
    Button1xxx = ui->Button1xxx;
    gifstokara = ui->gifstokara;
    zoom = ui->zoom;

    // The window has no caption text. An empty title would not do: the window system shows the
    // program's name in its place. A single blank is a title of its own and shows nothing.
    setWindowTitle(QStringLiteral(" "));

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    vorpa::SetFontDeep(this, font);

    // Index 0 (right arrow) goes to Button2 (next), index 1 (left arrow) to Button1 (previous),
    // and index 2 to the close button.
    cxImageList1 = {style()->standardIcon(QStyle::SP_ArrowRight), style()->standardIcon(QStyle::SP_ArrowLeft),
                    style()->standardIcon(QStyle::SP_DialogCloseButton)};
    Button2->setIcon(cxImageList1[0]);
    Button1->setIcon(cxImageList1[1]);
    Button1xxx->setIcon(cxImageList1[2]);

    // The busy animation comes from the resource registered by Q_INIT_RESOURCE; if it cannot be
    // opened, the dialog works without an animation.
    QFile busy(QStringLiteral(":/requests/acilisreklamu.gif"));
    if (busy.open(QIODevice::ReadOnly))
        gifstokara->loadPicture(busy.readAll());

    connect(Button1, &QPushButton::clicked, this, &Tacilisreklam::Onceki);
    connect(Button2, &QPushButton::clicked, this, &Tacilisreklam::Sonraki);
    connect(Button1xxx, &QPushButton::clicked, this, &Tacilisreklam::reject);
    // Moving the zoom slider scales the current picture again.
    connect(zoom, &QSlider::valueChanged, this, &Tacilisreklam::showPicture);

    cxImage1->installEventFilter(this);
    // Every key reaches the window first, whichever child would otherwise take it.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
}

Tacilisreklam::~Tacilisreklam() = default;

void Tacilisreklam::Ac(QWidget *AOwner, const vorpa::DSConnection &_c, const TSonucBilgisi &_b)
{
    if (AOwner && !parentWidget())
        setParent(AOwner, windowFlags());
    // The dialog works on its own clone, so the background task opens and closes it without
    // touching the caller's connection.
    con = std::shared_ptr<vorpa::DSConnection>(_c.CloneConnection());
    Bilgim = std::make_unique<TSonucBilgisi>();
    Bilgim->Kopyala(_b);
    // sirasi counts from 1, matching the "n / count" label.
    sirasi = 1;
    REsimGoster(1);
}

void Tacilisreklam::REsimGoster(int i)
{
    setLoading(true);
    // The result is shared between the background task and the continuation; the connection is
    // copied into the task so it stays alive until the task ends.
    auto result = std::make_shared<LoadResult>();
    std::shared_ptr<vorpa::DSConnection> connection = con;
    const int index = i - 1; // the server counts from 0
    StartAsync([result, connection, index] {
        // When there is no connection or it does not open, the result stays empty and apply() only
        // ends the loading state.
        if (!connection || !OpenConnectionWithRetry(*connection, 1))
            return;
        QString pictureText;
        try {
            TServerMethods1Client proxy(*connection);
            // The count is fetched before the entry, so when only the entry call throws, the new
            // count is still applied.
            result->count = proxy.AcilisReklamAdet();
            result->haveCount = true;
            // A null entry leaves haveEntry false, so the title, search text and picture keep
            // their previous values.
            if (const TAcilisEkran *entry = proxy.AcilisREklamVer(index)) {
                result->haveEntry = true;
                result->title = entry->Baslik();
                result->search = entry->Arama();
                pictureText = entry->Resim();
            }
        } catch (const std::exception &) {
            // A failing call leaves the window as it was; nothing is reported.
        }
        // The picture is decoded in its own try, so bad picture text loses only the picture and
        // not the title or the count.
        if (result->haveEntry) {
            try {
                const QByteArray bytes = DecodePictureText(pictureText);
                QImage picture;
                if (picture.loadFromData(bytes))
                    result->picture = picture;
            } catch (const std::exception &) {
                // Undecodable picture text: the previous picture stays.
            }
        }
        // The connection is closed after each load and opened again by the next one.
        connection->Close();
    })->Await([this, result] { apply(*result); }, this);
}

void Tacilisreklam::apply(const LoadResult &result)
{
    if (m_closed)
        return; // a load that ends after closing is discarded
    if (result.haveCount)
        adet = result.count;
    if (result.haveEntry)
        Label1->setText(result.title);
    // The picture and the counter are only refreshed when a picture was decoded.
    if (!result.picture.isNull()) {
        m_picture = QPixmap::fromImage(result.picture);
        showPicture();
        showCounter();
    }
    // Without an entry, arama keeps the previous ad's search text.
    if (result.haveEntry)
        arama = result.search;
    setLoading(false);
    emit loadFinished();
}

void Tacilisreklam::setLoading(bool loading)
{
    m_loading = loading;
    Button1->setEnabled(!loading);
    Button2->setEnabled(!loading);
    gifstokara->setVisible(loading);
    gifstokara->setAnimate(loading);
}

void Tacilisreklam::showCounter()
{
    Label2->setText(QString::number(sirasi) + QStringLiteral(" / ") + QString::number(adet));
}

void Tacilisreklam::Onceki()
{
    // Paging is ignored while a load is running, and below the first entry.
    if (m_loading || sirasi <= 1)
        return;
    --sirasi;
    REsimGoster(sirasi);
    showCounter();
}

void Tacilisreklam::Sonraki()
{
    // Only within the known count: with the count unknown (0) there is nothing further to page to.
    if (m_loading || sirasi >= adet)
        return;
    // The counter is shown at once, before the new entry arrives.
    ++sirasi;
    REsimGoster(sirasi);
    showCounter();
}

void Tacilisreklam::showPicture()
{
    if (m_picture.isNull()) {
        cxImage1->clear();
        return;
    }
    // Example: an 800x600 picture in a 400x400 viewport fits to 400x300, and at zoom 150 it is
    // shown at 600x450. A picture smaller than the area keeps its own size before the zoom is
    // applied.
    const QSize area = ui->resimalani->viewport()->size();
    QSize fitted = m_picture.size();
    if (fitted.width() > area.width() || fitted.height() > area.height())
        fitted.scale(area, Qt::KeepAspectRatio);
    const QSize shown = fitted * (zoom->value() / 100.0);
    // When the target size equals the original, the original pixmap is used without rescaling.
    cxImage1->setPixmap(shown == m_picture.size()
                            ? m_picture
                            : m_picture.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void Tacilisreklam::pictureClicked()
{
    // A blank or whitespace-only search text ends the dialog as closed, not as selected.
    done(arama.trimmed().isEmpty() ? Kapatildi : Secildi);
}

void Tacilisreklam::reject()
{
    done(Kapatildi);
}

void Tacilisreklam::done(int result)
{
    // The flag is set before the dialog closes, so any load that finishes later is dropped in
    // apply().
    m_closed = true;
    QDialog::done(result);
}

bool Tacilisreklam::handleKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        Onceki();
        break;
    case Qt::Key_Right:
        Sonraki();
        break;
    // Every other key, Escape and Enter included, closes the dialog.
    default:
        done(Kapatildi);
        break;
    }
    // The key is always consumed, so neither a child nor QDialog handles it as well.
    event->accept();
    return true;
}

void Tacilisreklam::keyPressEvent(QKeyEvent *event)
{
    handleKey(event);
}

bool Tacilisreklam::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses from every filtered child come here before the child sees them.
    if (event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    // A click counts only as a left-button release inside the image, so pressing on it and
    // dragging outside selects nothing.
    if (watched == cxImage1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && cxImage1->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        pictureClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Tacilisreklam::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The picture is fitted again to the new viewport size.
    showPicture();
}
