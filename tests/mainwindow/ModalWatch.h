#pragma once

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

// Records and closes every modal window that opens while it lives, so that a check for "nothing
// opens" fails instead of hanging in that window's event loop.
class ModalWatch
{
public:
    ModalWatch()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *window = QApplication::activeModalWidget();
            if (!window || !window->isVisible())
                return;
            opened << QString::fromLatin1(window->metaObject()->className());
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialog->reject();
            else
                window->close();
        });
        m_timer.start();
    }

    QStringList opened;

private:
    QTimer m_timer;
};
