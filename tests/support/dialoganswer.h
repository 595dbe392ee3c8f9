#pragma once

// Answers the modal dialogs a command opens, as a user would once each shows.

#include "support/failedstep.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// Runs the answer on the next modal dialog of the class once it shows. It polls, so that the
// dialogs one gesture opens one after another (a file, then its mask) are answered in turn.
// An answer that fails closes its dialog.
template <class D>
void AnswerWhenShown(std::function<void(D*)> answer)
{
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, tries] {
        if (auto* dialog = dynamic_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            const testsupport::ClosesOnFailure closes(dialog);
            answer(dialog);
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the dialog did not show";
        }
    });
    timer->start();
}

// Answers the next file dialog with the path.
inline void AnswerFileDialog(const QString& path)
{
    AnswerWhenShown<QFileDialog>([path](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr) << "the file dialog has no name box";
        name->setText(path);
        static_cast<QDialog*>(dialog)->accept();
    });
}
