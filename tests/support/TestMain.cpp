#include "platform/ProcessSetup.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Every window a test made is gone when it ends: a window left behind would be a window the
// program, too, forgets to free.
class NoWindowLeft : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList left;
        for (QWidget* w : QApplication::topLevelWidgets())
            left << QString("%1 «%2»").arg(w->metaObject()->className(), w->windowTitle());
        if (!left.isEmpty()) {
            ADD_FAILURE() << test.test_suite_name() << "." << test.name()
                          << " left windows behind: " << left.join(", ").toStdString();
            qDeleteAll(QApplication::topLevelWidgets());
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    IgnoreBrokenPipe();
    QApplication app(argc, argv);
    // As the program does, whatever locale the run was started under (some runs start under
    // other locales on purpose).
    UseRussianFormats();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoWindowLeft);
    // No test may ever wait on a box nobody can see.
    SetMessageSink([](TMessageKind, const QString& text) {
        ADD_FAILURE() << "unexpected message box: " << text.toStdString();
    });
    SetQuestionSink([](const QString& text, bool, TAnswer) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return TAnswer::No;
    });
    SetChoiceSink([](const QString& text, const QStringList&) {
        ADD_FAILURE() << "unexpected choice: " << text.toStdString();
        return -1;
    });
    SetModalRunner([](QDialog& dialog) {
        ADD_FAILURE() << "unexpected window: " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    int result = RUN_ALL_TESTS();
    testing_support::EndSharedOffice();
    if (const int left = testing_support::OwnOfficeProcessCount()) {
        std::fprintf(stderr, "%d office process(es) started by the tests are still running\n", left);
        result = 1;
    }
    return result;
}
