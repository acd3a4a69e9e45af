/*
 * Sets up the date dialog: both pickers start at today, "Seç" closes it with the Ok result, and
 * reject turns every other way out into Cancel. Each time it is shown, it shrinks to fit its
 * visible widgets and centres itself on the owner's window.
 */
#include "tarihsecu.h"

#include "ui_tarihsecu.h"
#include "utils.h"

#include <QDateEdit>
#include <QFont>
#include <QLabel>
#include <QPushButton>

Ttarihsec::Ttarihsec(QWidget *AOwner)
    : QDialog(AOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ui(std::make_unique<Ui::Ttarihsec>())
{
    ui->setupUi(this);
    DateTimePicker1 = ui->DateTimePicker1;
    DateTimePicker2 = ui->DateTimePicker2;
    Label2 = ui->Label2;
    Button1 = ui->Button1;

    QFont bold(QStringLiteral("Tahoma"));
    bold.setPixelSize(13);
    bold.setBold(true);
    vorpa::SetFontDeep(this, bold);

    const QDate today = QDate::currentDate();
    DateTimePicker1->setDate(today);
    DateTimePicker2->setDate(today);
    connect(Button1, &QPushButton::clicked, this, [this] { done(vorpa::ModalResult::Ok); });
}

Ttarihsec::~Ttarihsec() = default;

QDate Ttarihsec::Tarih1() const
{
    return DateTimePicker1->date();
}

QDate Ttarihsec::Tarih2() const
{
    return DateTimePicker2->date();
}

void Ttarihsec::reject()
{
    done(vorpa::ModalResult::Cancel);
}

void Ttarihsec::showEvent(QShowEvent *event)
{
    // A hidden second picker leaves room the window no longer needs.
    adjustSize();
    if (QWidget *owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        // Moves the dialog so its centre lands on the centre of the owner window's frame.
        move(area.center() - rect().center());
    }
    QDialog::showEvent(event);
    // Focus is set after the base showEvent, once the window is visible, so the first picker
    // really gets it.
    DateTimePicker1->setFocus();
}
