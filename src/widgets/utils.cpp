/*
 * Sends every message box of the program through showMessage. showMessage calls a replaceable
 * handler when one is set, and otherwise builds and runs a real QMessageBox. buildMessageBox turns
 * a request's set of button bits into push buttons with Turkish captions and tags each with its
 * MessageButton value, so the clicked button can be mapped back to a ModalResult. The convenience
 * functions fill in the title from the application or from the message kind, and
 * ShowTurkishMessage also beeps for the kind. The file also holds window helpers (page layout,
 * fonts, centring and fitting on screen) and installs the desktop's retry messages and beep
 * handler.
 */
#include "utils.h"

#include "ConnectionRetry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

namespace vorpa {

namespace {

// The handler is copied under the lock and called outside it, so a handler may itself show
// messages or replace the handler without waiting on the lock.
std::mutex messageHandlerMutex;
MessageHandler messageHandler;

// Each button carries its MessageButton value as an int under this property, so the clicked button
// can be read back.
constexpr const char *ButtonProperty = "vorpaMessageButton";

// The role decides where QMessageBox places a button and which one Escape or Enter acts on. An
// out-of-range value falls back to AcceptRole.
QMessageBox::ButtonRole roleOf(MessageButton button)
{
    switch (button) {
    case MessageButton::Yes:
    case MessageButton::YesToAll:
    case MessageButton::All:
        return QMessageBox::YesRole;
    case MessageButton::No:
    case MessageButton::NoToAll:
        return QMessageBox::NoRole;
    case MessageButton::Ok:
    case MessageButton::Retry:
    case MessageButton::Ignore:
        return QMessageBox::AcceptRole;
    case MessageButton::Cancel:
    case MessageButton::Abort:
    case MessageButton::Close:
        return QMessageBox::RejectRole;
    case MessageButton::Help:
        return QMessageBox::HelpRole;
    }
    return QMessageBox::AcceptRole;
}

// No kind gives no icon, as in ShowPlainMessage.
QMessageBox::Icon iconOf(const std::optional<MessageKind> &kind)
{
    if (!kind)
        return QMessageBox::NoIcon;
    switch (*kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

BeepKind beepOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return BeepKind::Exclamation;
    case MessageKind::Error:
        return BeepKind::Hand;
    case MessageKind::Information:
        return BeepKind::Asterisk;
    case MessageKind::Confirmation:
        return BeepKind::Question;
    }
    return BeepKind::Exclamation;
}

QString applicationTitle()
{
    const QString display = QGuiApplication::applicationDisplayName();
    return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

// The active window, possibly none, becomes the parent. A box closed without any button clicked
// reports Cancel.
int showRealBox(const MessageRequest &request)
{
    const auto box = buildMessageBox(request, QApplication::activeWindow());
    box->exec();
    const QAbstractButton *clicked = box->clickedButton();
    if (!clicked)
        return ModalResult::Cancel;
    return modalResultOf(static_cast<MessageButton>(clicked->property(ButtonProperty).toInt()));
}

} // namespace

// The swap hands back the previous handler so a caller can put it back. Setting an empty handler
// returns to real boxes.
MessageHandler setMessageHandler(MessageHandler handler)
{
    std::lock_guard lock(messageHandlerMutex);
    std::swap(messageHandler, handler);
    return handler;
}

int showMessage(const MessageRequest &request)
{
    MessageHandler handler;
    {
        std::lock_guard lock(messageHandlerMutex);
        handler = messageHandler;
    }
    return handler ? handler(request) : showRealBox(request);
}

QString buttonCaption(MessageButton button)
{
    switch (button) {
    case MessageButton::Yes:
        return QStringLiteral("Evet");
    case MessageButton::No:
        return QStringLiteral("Hayır");
    case MessageButton::Ok:
        return QStringLiteral("Tamam");
    case MessageButton::Cancel:
        return QStringLiteral("Vazgeç");
    case MessageButton::Abort:
        return QStringLiteral("İptal");
    case MessageButton::Retry:
        return QStringLiteral("Tekrar");
    case MessageButton::Ignore:
        return QStringLiteral("Atla");
    case MessageButton::All:
        return QStringLiteral("Tümü");
    case MessageButton::NoToAll:
        return QStringLiteral("Tümüne Hayır");
    case MessageButton::YesToAll:
        return QStringLiteral("Tümüne Evet");
    case MessageButton::Help:
        return QStringLiteral("Yardım");
    case MessageButton::Close:
        return QStringLiteral("Kapat");
    }
    return {};
}

// Help has no result of its own and maps to None.
int modalResultOf(MessageButton button)
{
    switch (button) {
    case MessageButton::Yes:
        return ModalResult::Yes;
    case MessageButton::No:
        return ModalResult::No;
    case MessageButton::Ok:
        return ModalResult::Ok;
    case MessageButton::Cancel:
        return ModalResult::Cancel;
    case MessageButton::Abort:
        return ModalResult::Abort;
    case MessageButton::Retry:
        return ModalResult::Retry;
    case MessageButton::Ignore:
        return ModalResult::Ignore;
    case MessageButton::All:
        return ModalResult::All;
    case MessageButton::NoToAll:
        return ModalResult::NoToAll;
    case MessageButton::YesToAll:
        return ModalResult::YesToAll;
    case MessageButton::Help:
        return ModalResult::None;
    case MessageButton::Close:
        return ModalResult::Close;
    }
    return ModalResult::None;
}

QString messageTitle(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Uyarı");
    case MessageKind::Error:
        return QStringLiteral("Hata");
    case MessageKind::Information:
        return QStringLiteral("Bilgi");
    case MessageKind::Confirmation:
        return QStringLiteral("Soru");
    }
    return {};
}

std::unique_ptr<QMessageBox> buildMessageBox(const MessageRequest &request, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(request.title);
    box->setText(request.text);
    box->setIcon(iconOf(request.kind));
    QPushButton *defaultButton = nullptr;
    // Buttons are added in enum order, whatever order the bits were set in. A default button that
    // is not in the set is not marked as default.
    for (int bit = 0; bit <= static_cast<int>(MessageButton::Close); ++bit) {
        const auto kind = static_cast<MessageButton>(bit);
        if (!(request.buttons & buttonBit(kind)))
            continue;
        QPushButton *button = box->addButton(buttonCaption(kind), roleOf(kind));
        button->setProperty(ButtonProperty, bit);
        if (kind == request.defaultButton)
            defaultButton = button;
    }
    if (defaultButton)
        box->setDefaultButton(defaultButton);
    return box;
}

void ShowPlainMessage(const QString &text)
{
    showMessage({applicationTitle(), text, std::nullopt, OkButton, MessageButton::Ok});
}

void ShowPlatformMessage(const QString &text, MessageKind kind)
{
    showMessage({applicationTitle(), text, kind, OkButton, MessageButton::Ok});
}

void ShowApplicationError(const QString &text)
{
    ShowPlatformMessage(text, MessageKind::Error);
}

// An existing vertical layout is reused. Otherwise a new one is made with zero margins.
QVBoxLayout *PageLayout(QWidget *page)
{
    auto *layout = qobject_cast<QVBoxLayout *>(page->layout());
    if (!layout) {
        layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    return layout;
}

// findChildren is recursive, so every descendant is given the font explicitly rather than through
// inheritance.
void SetFontDeep(QWidget *widget, const QFont &font)
{
    widget->setFont(font);
    for (QWidget *child : widget->findChildren<QWidget *>())
        child->setFont(font);
}

// The whole frame, title bar included, is centred in the screen's available area, which leaves out
// task bars. Without any screen the window stays where it is.
void CentreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

// On an available area of 1920x1040 with a 16-pixel frame and a title bar counted as 32, the room
// is 1904x1008. A 2000x900 window becomes 1904x900, but never smaller than its minimumSizeHint.
void FitOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr int TitleBar = 32;
    const int frameWidth = std::max(0, window->frameGeometry().width() - window->width());
    // Before the window is shown its frame may equal its geometry, so at least 32 pixels are
    // allowed for the title bar.
    const int frameHeight = std::max(TitleBar, window->frameGeometry().height() - window->height());
    const QSize room = screen->availableGeometry().size() - QSize(frameWidth, frameHeight);
    const QSize fitted = window->size().boundedTo(room).expandedTo(window->minimumSizeHint());
    if (fitted != window->size())
        window->resize(fitted);
    CentreOnScreen(window);
}

void InstallRetryMessages()
{
    // The sink may be called from a worker thread. Widgets must run in the application's thread,
    // so the call is queued there and the worker waits until the box is closed.
    setRetryMessageSink([](const QString &text, bool finalError) {
        const auto show = [&text, finalError] {
            if (finalError)
                ShowTurkishMessage(text, MessageKind::Error, OkButton, MessageButton::Ok);
            else
                ShowPlainMessage(text);
        };
        QCoreApplication *app = QCoreApplication::instance();
        // Without an application object, the message is shown directly.
        if (!app || QThread::currentThread() == app->thread())
            show();
        else
            QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
    });
}

void InstallDesktopHandlers()
{
    // Every kind of beep gives the same system beep.
    setBeepHandler([](BeepKind) { QApplication::beep(); });
    InstallRetryMessages();
}

} // namespace vorpa

// Lives outside the namespace and beeps for the kind before the box is shown. Its result is the
// ModalResult of the clicked button.
int ShowTurkishMessage(const QString &text, vorpa::MessageKind kind, vorpa::MessageButtons buttons,
                       vorpa::MessageButton defaultButton)
{
    vorpa::Beep(vorpa::beepOf(kind));
    return vorpa::showMessage({vorpa::messageTitle(kind), text, kind, buttons, defaultButton});
}
